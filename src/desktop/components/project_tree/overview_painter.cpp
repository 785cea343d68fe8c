#include "desktop/components/project_tree/overview_painter.hpp"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "controller/parser/container.hpp"
#include "desktop/analysis/run_status.hpp"
#include "desktop/components/project_tree/node_texts.hpp"

namespace dorv::desktop {

namespace {

// A look text that matches none of the names falls through to up_to_date, so a new text from
// status_look needs its own line here.
OverviewLook look_of(const ContainerRunStatus* status, bool known) {
  if (status == nullptr || (!known && status->progress == RunProgress::none)) return OverviewLook::unknown;
  const QString look = status_look(*status);
  if (look == QStringLiteral("failed")) return OverviewLook::failed;
  if (look == QStringLiteral("running")) return OverviewLook::running;
  if (look == QStringLiteral("waiting")) return OverviewLook::waiting;
  if (look == QStringLiteral("out-of-date")) return OverviewLook::out_of_date;
  if (look == QStringLiteral("skipped")) return OverviewLook::skipped;
  return OverviewLook::up_to_date;
}

// The default also takes in unknown, which fill_of answers with white before it gets here.
QString look_name(OverviewLook look) {
  switch (look) {
    case OverviewLook::failed: return QStringLiteral("failed");
    case OverviewLook::running: return QStringLiteral("running");
    case OverviewLook::waiting: return QStringLiteral("waiting");
    case OverviewLook::out_of_date: return QStringLiteral("out-of-date");
    case OverviewLook::skipped: return QStringLiteral("skipped");
    default: return QStringLiteral("up-to-date");
  }
}

// The badge's colour, paled so that black text and lines stay readable on it.
QColor fill_of(OverviewLook look) {
  if (look == OverviewLook::unknown) return Qt::white;
  const QColor strong = status_colour(look_name(look));
  // Each channel is mixed with 45% white: 0 becomes 0.45, 0.5 becomes 0.725 and 1 stays 1.
  const double keep = 0.55;
  return QColor::fromRgbF(static_cast<float>(strong.redF() * keep + (1 - keep)),
                          static_cast<float>(strong.greenF() * keep + (1 - keep)),
                          static_cast<float>(strong.blueF() * keep + (1 - keep)));
}

}  // namespace

OverviewLooks overview_looks(const TreeLayout& layout, const RunStatus* store) {
  OverviewLooks looks;
  const std::size_t count = layout.nodes.size();
  looks.own.resize(count, OverviewLook::unknown);
  for (std::size_t i = 0; i < count; ++i) {
    if (store != nullptr) looks.own[i] = look_of(store->get(layout.nodes[i].id), store->known());
  }
  // Children come after their parents: from the end, each passes its worst up.
  looks.worst = looks.own;
  // With a failed node 2 under node 1 under the root 0, step 2 makes 1 failed and step 1 makes 0
  // failed. std::max relies on the order of the OverviewLook values.
  for (std::size_t i = count; i-- > 0;) {
    const int parent = layout.nodes[i].parent;
    if (parent >= 0) {
      auto& up = looks.worst[static_cast<std::size_t>(parent)];
      up = std::max(up, looks.worst[i]);
    }
  }
  return looks;
}

void paint_overview(QPainter& painter, const OverviewScene& scene) {
  const TreeLayout& layout = scene.layout;
  const LayoutMetrics& metrics = scene.metrics;
  const QPoint at = scene.offset;
  auto x_of = [&](double x) { return static_cast<int>(std::floor(x * scene.scale_x)) - at.x(); };
  auto y_of = [&](double y) { return static_cast<int>(std::floor(y * scene.scale_y)) - at.y(); };

  // What is drawn: nodes whose subtree is wide enough, or one box for it.
  struct Drawn {
    int index;
    bool whole_subtree;
    QRect box;
  };
  std::vector<Drawn> drawn;
  for (std::size_t i = 0; i < layout.nodes.size();) {
    const LaidOutNode& node = layout.nodes[i];
    const int left = node.span_left;
    const int right = node.span_right;
    const auto next = i + static_cast<std::size_t>(node.subtree_size);
    if (right < scene.area.left() || left > scene.area.right() || node.box.top() > scene.area.bottom()) {
      i = next;
      continue;
    }
    const int span_left = x_of(left);
    const int span_right = x_of(right);
    const int top = y_of(node.box.top());
    const int box_height = std::max(3, static_cast<int>(std::lround(node.box.height() * scene.scale_y)));
    // Children too narrow to tell apart: the node stands for its subtree.
    // Boxes are no taller than wide, so that far out they stay boxes.
    if (node.drawn_children > 0 && (span_right - span_left) / node.drawn_children < min_subtree_width) {
      const int width = std::max(1, span_right - span_left - 2);
      const int height = std::min(box_height, std::max(6, width));
      drawn.push_back({static_cast<int>(i), true, QRect(span_left, top, width, height)});
      i = next;
      continue;
    }
    // At least a few pixels, as far as its subtree's room allows.
    const int width = std::max({1, static_cast<int>(std::lround(node.box.width() * scene.scale_x)),
                                std::min(min_box_width, span_right - span_left - 2)});
    const int height = std::min(box_height, std::max(6, width));
    const int centre = x_of(node.box.center().x());
    drawn.push_back({static_cast<int>(i), false, QRect(centre - width / 2, top, width, height)});
    ++i;
  }

  // Light lines, so that the boxes stand out from them.
  if (metrics.row_pitch * scene.scale_y >= 6) {
    painter.setPen(QPen(QColor(0xa0, 0xa0, 0xa0)));
    // Boxes are drawn no taller than wide, so a parent's drawn bottom can lie
    // above its laid-out one: the line starts where the box ends.
    std::unordered_map<int, QRect> drawn_box;
    for (const Drawn& item : drawn) drawn_box.emplace(item.index, item.box);
    for (const Drawn& item : drawn) {
      const LaidOutNode& node = layout.nodes[static_cast<std::size_t>(item.index)];
      if (node.parent < 0) continue;
      QPolygon line = layout.connector(item.index);
      for (QPoint& point : line) point = QPoint(x_of(point.x()), y_of(point.y()));
      // The line ends on the box as drawn.
      line.back() = QPoint(item.box.center().x(), item.box.top());
      line[2].setX(item.box.center().x());
      if (const auto parent = drawn_box.find(node.parent); parent != drawn_box.end()) {
        line[0] = QPoint(parent->second.center().x(), parent->second.bottom() + 1);
        line[1].setX(parent->second.center().x());
      }
      painter.drawPolyline(line);
    }
  }

  QFont font = painter.font();
  font.setPointSize(9);
  painter.setFont(font);
  const QFontMetrics text_metrics(font);
  const QColor outline(0x30, 0x30, 0x30);
  for (const Drawn& item : drawn) {
    const LaidOutNode& node = layout.nodes[static_cast<std::size_t>(item.index)];
    const auto index = static_cast<std::size_t>(item.index);
    QColor fill = fill_of(item.whole_subtree ? scene.looks.worst[index] : scene.looks.own[index]);
    if (!item.whole_subtree && node.container->read_failure()) fill = QColor(0xf2, 0xa0, 0xa0);
    const bool pile = item.whole_subtree || (node.hidden > 0 && !node.expanded);
    QRect box = item.box;
    if (pile && box.width() >= 4 && box.height() >= 4) {
      // Boxes behind the box: more Containers than one stand here.
      painter.setPen(QPen(outline));
      painter.setBrush(fill.darker(115));
      painter.drawRect(box.translated(2, 2).adjusted(0, 0, -1, -1));
    }
    if (box.width() < 3 || box.height() < 3) {
      painter.fillRect(box, fill == Qt::white ? outline : fill.darker(130));
      continue;
    }
    painter.setPen(QPen(outline, pile && !item.whole_subtree ? 2 : 1));
    painter.setBrush(fill);
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    // Text only where it can be read.
    if (box.height() < text_metrics.height() + 4) continue;
    QString text;
    if (item.whole_subtree) {
      text = QStringLiteral("%1").arg(node.subtree_size + node.hidden);
    } else if (box.width() >= 40) {
      text = display_name(*node.container);
      if (pile) text += QStringLiteral(" +%1").arg(node.hidden);
    }
    if (text.isEmpty()) continue;
    // A count cut short would mislead; a name may end in an ellipsis.
    if (item.whole_subtree && text_metrics.horizontalAdvance(text) > box.width() - 6) continue;
    text = text_metrics.elidedText(text, Qt::ElideRight, box.width() - 6);
    if (text.size() < 2 || text_metrics.horizontalAdvance(text) > box.width() - 4) continue;
    painter.setPen(Qt::black);
    painter.drawText(box.adjusted(3, 2, -3, -2), Qt::AlignHCenter | Qt::AlignTop, text);
  }

  // Selected Containers ringed on top of everything; one inside a subtree
  // drawn as one box rings that box.
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(QColor(0x15, 0x65, 0xc0), 3));
  std::vector<int> drawn_at;
  if (!scene.selected.isEmpty()) {
    drawn_at.assign(layout.nodes.size(), -1);
    for (std::size_t d = 0; d < drawn.size(); ++d)
      drawn_at[static_cast<std::size_t>(drawn[d].index)] = static_cast<int>(d);
  }
  for (const QString& id : scene.selected) {
    const auto found = layout.find(id);
    if (!found) continue;
    int index = *found;
    while (index >= 0 && drawn_at[static_cast<std::size_t>(index)] < 0)
      index = layout.nodes[static_cast<std::size_t>(index)].parent;
    if (index >= 0 && index != *found) {
      const Drawn& holder = drawn[static_cast<std::size_t>(drawn_at[static_cast<std::size_t>(index)])];
      if (holder.whole_subtree) {
        painter.drawRoundedRect(holder.box.adjusted(-5, -5, 5, 5), 4, 4);
        continue;
      }
    }
    {
      const LaidOutNode& node = layout.nodes[static_cast<std::size_t>(*found)];
      const int width = std::max(static_cast<int>(std::lround(node.box.width() * scene.scale_x)), min_box_width);
      const int box_height = std::max(3, static_cast<int>(std::lround(node.box.height() * scene.scale_y)));
      const int height = std::min(box_height, std::max(6, width));
      const QPoint centre(x_of(node.box.center().x()), y_of(node.box.top()) + height / 2);
      const int half_w = width / 2 + 5;
      const int half_h = height / 2 + 5;
      painter.drawRoundedRect(QRect(centre.x() - half_w, centre.y() - half_h, 2 * half_w, 2 * half_h), 4, 4);
    }
  }
}

}  // namespace dorv::desktop
