#pragma once
// The project tree zoomed out, painted without widgets: every Container a
// box coloured by its analysis status, as its badge is. Where a subtree would
// be too narrow to tell its boxes apart, it is one box, coloured by the worst
// status inside and marked with how many Containers it stands for; selected
// Containers are ringed and collapsed ones drawn as a pile at any zoom.
#include <QPoint>
#include <QRect>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "desktop/components/project_tree/tree_layout.hpp"

class QPainter;

namespace dorv::desktop {

class RunStatus;

// Status looks by how much they call for attention; the worst wins in a
// subtree drawn as one box.
enum class OverviewLook : std::uint8_t { unknown, up_to_date, skipped, out_of_date, waiting, running, failed };

// Each laid-out node's own look, and the worst of its drawn subtree.
struct OverviewLooks {
  std::vector<OverviewLook> own;
  std::vector<OverviewLook> worst;
};
OverviewLooks overview_looks(const TreeLayout& layout, const RunStatus* store);

struct OverviewScene {
  const TreeLayout& layout;
  const LayoutMetrics& metrics;
  const OverviewLooks& looks;
  QStringList selected;
  double scale_x = 1;
  double scale_y = 1;
  // The viewport's top left in scaled content coordinates.
  QPoint offset;
  // What to paint, in content coordinates at 100%.
  QRect area;
};

// Where its children would be narrower than this (pixels) on average, a
// subtree is drawn as one box.
constexpr int min_subtree_width = 10;
// A box is at least this wide where its subtree has the room.
constexpr int min_box_width = 12;

void paint_overview(QPainter& painter, const OverviewScene& scene);

}  // namespace dorv::desktop
