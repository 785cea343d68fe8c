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

// Lines of a text by its characters: a metadata preview holds many short
// values, and a large tree has many of them to measure at each change.
int counted_lines(const std::string& text, int chars_per_line) {
  int lines = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('\n', start);
    const auto length = static_cast<int>((end == std::string::npos ? text.size() : end) - start);
    lines += std::max(1, (length + chars_per_line - 1) / chars_per_line);
    if (end == std::string::npos) return lines;
    start = end + 1;
  }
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
      // Keys in one column as wide as the widest (bold: a little wider);
      // each value wraps in what is left. Counted by characters, on the
      // wide side (UTF-8 bytes count as characters).
      const int average = std::max(1, text.averageCharWidth() * 6 / 5);
      std::size_t keys = 0;
      for (const auto& row : rows) keys = std::max(keys, row.key.size() + (row.level > 0 ? 2 : 1));
      const int values = std::max(width / 3, width - static_cast<int>(keys) * average - 8);
      int lines = 0;
      for (const auto& row : rows)
        lines += counted_lines(controller::metadata_object_to_str(row.value, 20), std::max(1, values / average));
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
