#include "desktop/components/project_tree/node_size.hpp"

#include <QRect>
#include <algorithm>
#include <climits>

#include "controller/metadata_text.hpp"
#include "desktop/components/project_tree/node_texts.hpp"

namespace dorv::desktop {

namespace {

int wrapped_lines(const QString& text, const QFontMetrics& metrics, int width) {
  if (text.isEmpty()) return 1;
  // Most texts fit on one line, and measuring that is cheap.
  if (!text.contains(QLatin1Char('\n')) && metrics.horizontalAdvance(text) <= width) return 1;
  const QRect bounds = metrics.boundingRect(QRect(0, 0, std::max(1, width), INT_MAX), Qt::TextWordWrap, text);
  return std::max(1, (bounds.height() + metrics.lineSpacing() - 1) / metrics.lineSpacing());
}

}  // namespace

int preview_lines(const controller::Container& container, std::optional<controller::ContainerFields> preview,
                  bool inherited_metadata, const QFontMetrics& text, int width) {
  using controller::ContainerFields;
  if (!preview) return 0;
  switch (*preview) {
    case ContainerFields::type:
    case ContainerFields::tags: return 1;
    case ContainerFields::description: return wrapped_lines(description_text(container), text, width);
    case ContainerFields::metadata: {
      const auto rows = shown_metadata(container, inherited_metadata);
      if (rows.empty()) return 1;
      // Keys in one column as wide as the widest (bold, so a little wider);
      // each value wraps in what is left.
      int keys = 0;
      for (const auto& row : rows) keys = std::max(keys, text.horizontalAdvance(metadata_key_text(row)) * 11 / 10);
      const int values = std::max(width / 3, width - keys - 8);
      int lines = 0;
      for (const auto& row : rows)
        lines += wrapped_lines(QString::fromStdString(controller::metadata_object_to_str(row.value, 20)), text, values);
      return lines;
    }
    // The Assets page keeps room for two to ten names and scrolls beyond.
    case ContainerFields::assets:
      return container.assets.empty() ? 1 : std::clamp(static_cast<int>(container.assets.size()), 2, 10);
    case ContainerFields::scripts:
      return container.scripts.is_array() && !container.scripts.empty() ? static_cast<int>(container.scripts.size())
                                                                        : 1;
    case ContainerFields::notes: return container.notes.empty() ? 1 : static_cast<int>(container.notes.size());
    default: return 1;
  }
}

int node_box_height(int lines, const QFontMetrics& text, int least) {
  // The badge's row, the name, the buttons and the margins take about five
  // lines; each preview line a line and the gap between labels.
  const int line = text.height() + 6;
  return std::max(least, 5 * line + lines * line);
}

}  // namespace dorv::desktop
