#pragma once
// The full provenance record of an Asset, as `dorv why` prints it, with each
// input Asset or file a link; choosing one calls `select` with its path.
#include <QString>
#include <functional>

#include "desktop/lib/provenance_view.hpp"

class QDialog;
class QWidget;

namespace dorv::desktop {

// Deleted on close; the caller shows it.
QDialog* make_provenance_dialog(const ProvenanceView& view, std::function<void(const QString&)> select,
                                QWidget* parent);

// The inputs as links: each label and note escaped, the link its place in the list.
QString provenance_input_links(const ProvenanceView& view);

}  // namespace dorv::desktop
