#pragma once
// The bar shown above the tree while several resources are selected: the
// edits every kind shares, then a part for the selected kind (Containers:
// scripts and a new Asset; Assets: their data file).
#include <QFrame>
#include <QPushButton>
#include <QStackedWidget>

namespace dorv::desktop {

class BulkEditBar : public QFrame {
  Q_OBJECT

 public:
  // Pages of the kind-specific part.
  static constexpr int container_page = 0;
  static constexpr int asset_page = 1;

  explicit BulkEditBar(QWidget* parent = nullptr);

  QStackedWidget* kindStack() const { return kind_stack_; }
  // Shows that page of the kind-specific part; the other takes no room.
  void setKindPage(int page);
  // The button with that text, or null.
  QPushButton* button(const QString& text) const;

 signals:
  void bulk_edit_properties();
  void bulk_edit_tags();
  void bulk_edit_metadata();
  void bulk_edit_scripts();
  void bulk_add_asset();
  void bulk_edit_asset_file();

 private:
  QStackedWidget* kind_stack_;
};

}  // namespace dorv::desktop
