#pragma once
// How tall a Container's box is drawn for a preview, from the Container and
// the font alone: the layout needs every box's height, and widgets exist only
// around the visible area. The tree corrects it with the widget's own
// measure once one is drawn.
#include <QFontMetrics>
#include <optional>

#include "controller/enums.hpp"
#include "controller/parser/container.hpp"

namespace dorv::desktop {

// The lines the preview shows: wrapped text counted at `width` pixels.
int preview_lines(const controller::Container& container, std::optional<controller::ContainerFields> preview,
                  bool inherited_metadata, const QFontMetrics& text, int width);

// The box's height at 100% for `lines` of preview: the name, the badge and
// the buttons above and below them, never less than `least`.
int node_box_height(int lines, const QFontMetrics& text, int least);

}  // namespace dorv::desktop
