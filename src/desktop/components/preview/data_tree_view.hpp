#pragma once
// A research data file shown as its tree of groups and arrays (NumPy, HDF5,
// NetCDF): beside it the selected array's type, shape and attributes, its
// first values, and a plot of a 1-D array or a picture of a 2-D one.
#include <QWidget>
#include <memory>

#include "desktop/lib/preview_formats/data_content.hpp"

class QLabel;
class QStackedWidget;
class QTableWidget;
class QTreeWidget;

namespace dorv::desktop {

class FittedImage;
class PlotWidget;

class DataTreeView : public QWidget {
  Q_OBJECT

 public:
  explicit DataTreeView(QWidget* parent = nullptr);

  void setContent(std::shared_ptr<const DataContent> content);
  // Shows the node at `index` of the content's nodes.
  void selectNode(int index);

  QTreeWidget* tree() const { return tree_; }
  QLabel* details() const { return details_; }
  QTableWidget* values() const { return values_; }
  PlotWidget* plot() const { return plot_; }
  FittedImage* image() const { return image_; }
  // What is drawn beside the values: none, the plot or the image.
  enum class Drawing { none, plot, image };
  Drawing drawing() const;

 private:
  void show_node(int index);

  std::shared_ptr<const DataContent> content_;
  QTreeWidget* tree_;
  QLabel* details_;
  QTableWidget* values_;
  QStackedWidget* drawings_;
  PlotWidget* plot_;
  FittedImage* image_;
};

}  // namespace dorv::desktop
