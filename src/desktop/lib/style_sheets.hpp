#pragma once
// The three fixed style sheets: the whole window, the drawn project tree and
// the messages window.
#include <QString>

namespace dorv::desktop {

QString main_style_sheet();
QString project_tree_style_sheet();
QString messages_style_sheet();

}  // namespace dorv::desktop
