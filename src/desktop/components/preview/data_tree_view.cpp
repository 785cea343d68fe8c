/*
 * Lists a data file's groups and arrays in a tree and shows the chosen one beside it as text, a
 * table of values and, where there is one, a plot or picture. setContent turns each node into a
 * row that carries the node's index. Choosing a row, by the user or through selectNode, leads to
 * show_node, which looks the index up in content_ and fills the details, table and drawing
 * together. The tree rows and the side panels therefore have to come from the same content_.
 */
#include "desktop/components/preview/data_tree_view.hpp"

#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "desktop/components/preview/data_preview.hpp"
#include "desktop/components/preview/plot_widget.hpp"

namespace dorv::desktop {

namespace {

// Column 0 of a row holds its node's index in content_->nodes under this role; a row without it
// stands for no node.
constexpr int node_role = Qt::UserRole + 1;
// A small array's picture is enlarged by whole pixels, so each value stays a square.
constexpr int least_picture_side = 256;

// Eight significant digits hide the noise of a 32-bit float widened to double: 0.1f, which is
// 0.10000000149..., reads 0.1. Larger numbers turn to exponents: 123456789 gives 1.2345679e+08.
QString number_text(double v) { return QString::number(v, 'g', 8); }

}  // namespace

// The children are made without a parent; the layouts and splitters they are added to take them
// into this widget's tree, which then deletes them.
DataTreeView::DataTreeView(QWidget* parent)
    : QWidget(parent), tree_(new QTreeWidget), details_(new QLabel), values_(new QTableWidget),
      drawings_(new QStackedWidget), plot_(new PlotWidget), image_(new FittedImage) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* split = new QSplitter(Qt::Horizontal);
  layout->addWidget(split);
  tree_->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Shape"), QStringLiteral("Type")});
  tree_->setUniformRowHeights(true);
  split->addWidget(tree_);
  auto* side = new QSplitter(Qt::Vertical);
  auto* top = new QWidget;
  auto* top_layout = new QVBoxLayout(top);
  top_layout->setContentsMargins(4, 0, 0, 0);
  // Names and attributes come from the file, so they are shown as plain text; otherwise QLabel
  // could take a name with tags in it for rich text.
  details_->setTextFormat(Qt::PlainText);
  details_->setWordWrap(true);
  details_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  details_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  top_layout->addWidget(details_);
  values_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  top_layout->addWidget(values_, 1);
  side->addWidget(top);
  // The order of these three pages must match the Drawing enum: an empty page for none (0), the
  // plot (1), the image (2). show_node and drawing() cast between the enum and the page index.
  drawings_->addWidget(new QWidget);
  drawings_->addWidget(plot_);
  drawings_->addWidget(image_);
  side->addWidget(drawings_);
  split->addWidget(side);
  split->setStretchFactor(0, 2);
  split->setStretchFactor(1, 3);
  connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    // The "... and N more" row stands for no node.
    if (item != nullptr && item->data(0, node_role).isValid()) show_node(item->data(0, node_role).toInt());
  });
}

DataTreeView::Drawing DataTreeView::drawing() const { return Drawing(drawings_->currentIndex()); }

// Replaces the whole view; null leaves it empty. The content is shared and kept, as show_node
// reads from it at each later selection.
void DataTreeView::setContent(std::shared_ptr<const DataContent> content) {
  content_ = std::move(content);
  // Clearing and filling the tree can change its current item; blocked, that does not run
  // show_node on a half-built tree.
  const QSignalBlocker block(tree_);
  tree_->clear();
  show_node(-1);
  if (!content_) return;
  std::vector<QTreeWidgetItem*> items;
  items.reserve(content_->nodes.size());
  int first_array = -1;
  // items[i] is the row of node i, so each node must add exactly one entry. A parent is looked up
  // only when its index is below i, where its row already exists; a node with a negative or later
  // parent index goes to the top level.
  for (std::size_t i = 0; i < content_->nodes.size(); ++i) {
    const DataNode& node = content_->nodes[i];
    QTreeWidgetItem* parent =
        node.parent >= 0 && std::size_t(node.parent) < i ? items[std::size_t(node.parent)] : nullptr;
    // The shape is blank for a group and "?" for an array whose shape is not known.
    const QStringList columns{node.name,
                              node.kind == DataNode::Kind::group ? QString()
                              : node.shape_known                 ? shape_text(node.shape)
                                                                 : QStringLiteral("?"),
                              node.kind == DataNode::Kind::group ? QStringLiteral("group") : node.type};
    auto* item = parent != nullptr ? new QTreeWidgetItem(parent, columns) : new QTreeWidgetItem(tree_, columns);
    item->setData(0, node_role, int(i));
    items.push_back(item);
    // The first array that has values is what gets selected at the start, since it has more to
    // show than a group; without one it is node 0.
    if (first_array < 0 && node.kind == DataNode::Kind::array && node.values >= 0) first_array = int(i);
  }
  if (content_->left_out > 0) {
    new QTreeWidgetItem(tree_, {QStringLiteral("\u2026 and %1 more").arg(content_->left_out)});
  }
  tree_->expandToDepth(2);
  tree_->resizeColumnToContents(0);
  // The blocker above would hold until the function returns. Signals are let through before the
  // first selection so that listeners to the tree hear of it.
  tree_->blockSignals(false);
  if (first_array >= 0) {
    selectNode(first_array);
  } else if (!items.empty()) {
    selectNode(0);
  }
}

// An index outside the nodes, or no content, leaves the selection as it is.
void DataTreeView::selectNode(int index) {
  if (!content_ || index < 0 || std::size_t(index) >= content_->nodes.size()) return;
  for (QTreeWidgetItemIterator it(tree_); *it != nullptr; ++it) {
    // The validity test matters: a missing role converts to 0, so the "... and N more" row would
    // otherwise pass for node 0.
    if ((*it)->data(0, node_role).isValid() && (*it)->data(0, node_role).toInt() == index) {
      tree_->setCurrentItem(*it);
      // Called directly as well, because setCurrentItem emits nothing when the row is current
      // already.
      show_node(index);
      return;
    }
  }
}

// Starts by emptying the table and turning to the blank drawing, so nothing of the previous node
// stays when this one has no values, plot or picture. An index out of range, such as the -1 from
// setContent, stops there with the details cleared.
void DataTreeView::show_node(int index) {
  values_->clear();
  values_->setRowCount(0);
  values_->setColumnCount(0);
  drawings_->setCurrentIndex(int(Drawing::none));
  if (!content_ || index < 0 || std::size_t(index) >= content_->nodes.size()) {
    details_->clear();
    return;
  }
  const DataNode& node = content_->nodes[std::size_t(index)];
  QStringList lines;
  if (node.kind == DataNode::Kind::group) {
    lines << QStringLiteral("Group %1").arg(node.name);
  } else {
    lines << QStringLiteral("%1: %2, shape %3")
                 .arg(node.name, node.type, node.shape_known ? shape_text(node.shape) : QStringLiteral("unknown"));
  }
  for (const QString& attribute : node.attributes) lines << attribute;
  // node.values is an index into content_->values; a negative one means the node has no values
  // there.
  const DataValues* values = node.values >= 0 && std::size_t(node.values) < content_->values.size()
                                 ? &content_->values[std::size_t(node.values)]
                                 : nullptr;
  if (values == nullptr && node.kind == DataNode::Kind::array) {
    lines << QStringLiteral("Values not read: more than %1 arrays.").arg(DataLimits().read_arrays);
  }
  if (values != nullptr && !values->note.isEmpty()) lines << values->note;
  if (values != nullptr) {
    // The values are in numbers or in texts, and the longer list gives the count. cell takes from
    // numbers whenever there are any.
    const qsizetype count = std::max<qsizetype>(qsizetype(values->numbers.size()), values->texts.size());
    if (count > 0) lines << (values->all ? QStringLiteral("All values:") : QStringLiteral("First values:"));
    const bool numbers = !values->numbers.empty();
    auto cell = [&](qsizetype i) { return numbers ? number_text(values->numbers[std::size_t(i)]) : values->texts[i]; };
    // A positive column count lays the flat list out row by row: 24 values in 6 columns give 4
    // rows, and row 2, column 1 is value 2 * 6 + 1 = 13. The division keeps whole rows only.
    if (values->columns > 0 && count > 0) {
      const int columns = values->columns;
      const int rows = int(count / columns);
      values_->setColumnCount(columns);
      values_->setRowCount(rows);
      for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
          values_->setItem(r, c, new QTableWidgetItem(cell(qsizetype(r) * columns + c)));
      // Labels count from 0 to match array indices; the table's own headers would start at 1.
      QStringList labels;
      for (int c = 0; c < columns; ++c) labels << QString::number(c);
      values_->setHorizontalHeaderLabels(labels);
      QStringList row_labels;
      for (int r = 0; r < rows; ++r) row_labels << QString::number(r);
      values_->setVerticalHeaderLabels(row_labels);
    } else if (count > 0) {
      values_->setColumnCount(1);
      values_->setRowCount(int(count));
      values_->setHorizontalHeaderLabels({QStringLiteral("value")});
      QStringList row_labels;
      for (qsizetype i = 0; i < count; ++i) {
        values_->setItem(int(i), 0, new QTableWidgetItem(cell(i)));
        row_labels << QString::number(i);
      }
      values_->setVerticalHeaderLabels(row_labels);
    }
    values_->resizeColumnsToContents();
    if (!values->image.isNull()) {
      QImage picture = values->image;
      // The longer side decides, and the division rounds up so that it reaches at least 256: a
      // side of 100 gives (256 + 99) / 100 = 3 and a picture 300 wide, a side of 64 gives 4 and
      // exactly 256. A non-null image has no zero side to divide by.
      const int side = std::max(picture.width(), picture.height());
      if (side < least_picture_side) {
        const int factor = (least_picture_side + side - 1) / side;
        picture = picture.scaled(picture.size() * factor, Qt::IgnoreAspectRatio, Qt::FastTransformation);
      }
      image_->setImage(picture);
      drawings_->setCurrentIndex(int(Drawing::image));
      // Height comes first, as rows before columns in a shape. The sizes are taken from the stored
      // image, not from the enlarged copy, whose pixels no longer stand for one value each.
      if (values->image_of.isValid()) {
        lines << QStringLiteral("Picture of the top-left %1 x %2 values.")
                     .arg(values->image.height())
                     .arg(values->image.width());
      }
    } else if (numbers && node.shape.size() == 1 && values->numbers.size() > 1) {
      // A plot needs a 1-D array of at least two numbers. The position serves as x: the values 3.5
      // and 4 become the points (0, 3.5) and (1, 4).
      std::vector<QPointF> points;
      points.reserve(values->numbers.size());
      for (std::size_t i = 0; i < values->numbers.size(); ++i) points.emplace_back(double(i), values->numbers[i]);
      plot_->setData(std::move(points), QStringLiteral("index"), node.name);
      plot_->setStyle(PlotWidget::Style::line);
      drawings_->setCurrentIndex(int(Drawing::plot));
    }
  }
  // Set last, as the note and the picture's line are added along the way.
  details_->setText(lines.join('\n'));
}

}  // namespace dorv::desktop
