#pragma once
// The main window's title for a project root, shortened from the left so the
// end of the path stays readable.
#include <QString>

#include "core/paths.hpp"

namespace dorv::desktop {

// At most 75 characters: whole. Longer: "..." and the last 72 characters,
// starting at their first separator when they hold one.
QString shortened_root(const QString& root, core::Os os = core::host_os());

// "Dorv Desktop | {shortened root}".
QString window_title_for_root(const QString& root, core::Os os = core::host_os());

// "{name} | Dorv Desktop | {shortened root}", the name on one line (white
// space and line breaks as single spaces); window_title_for_root when the
// project has no name.
QString window_title_for_project(const QString& name, const QString& root, core::Os os = core::host_os());

}  // namespace dorv::desktop
