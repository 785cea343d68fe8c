#pragma once
// The "Close" button row of the help windows; Escape closes them as well
// (QDialog's own key handling rejects on Escape).
class QDialog;
class QBoxLayout;

namespace dorv::desktop {

void add_close_button(QDialog* dialog, QBoxLayout* layout);

}  // namespace dorv::desktop
