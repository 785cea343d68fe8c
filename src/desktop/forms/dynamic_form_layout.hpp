#pragma once
// A grid whose rows come and go at run time, each known by an id that stays
// valid while the row is held, whatever rows before it are removed.
#include <QGridLayout>
#include <QString>
#include <variant>
#include <vector>

class QAbstractButton;

namespace dorv::desktop {

// Applied to every item of a row, again whenever the row moves.
struct RowPlacement {
  int row_span = 1;
  int column_span = 1;
  Qt::Alignment alignment = {};
};

class DynamicFormLayout : public QGridLayout {
  Q_OBJECT

 public:
  using Placement = RowPlacement;
  // A cell: a widget as it is, or a layout that gets a frame of its own.
  using Item = std::variant<QWidget*, QLayout*>;

  struct Row {
    QString id;
    Placement placement;
  };

  explicit DynamicFormLayout(QWidget* parent = nullptr);

  // Appends a row after the last held one and returns its new id. Clicking
  // `remover` removes this row by its id.
  QString addRow(const std::vector<Item>& items, QAbstractButton* remover = nullptr, RowPlacement placement = RowPlacement());
  // Throws core::RuntimeError "Row does not exist." for an id not held.
  void removeRow(const QString& id);
  // Removes every row in order; each removal reports index 0.
  void clear();
  int activeRowCount() const { return static_cast<int>(rows_.size()); }
  const std::vector<Row>& rows() const { return rows_; }
  // The widgets of a held row, left to right (a layout item's frame).
  std::vector<QWidget*> rowWidgets(const QString& id) const;

 signals:
  // Emitted before removeRow returns, with the grid row the row had.
  void rowRemoved(int index);

 private:
  int rowIndex(const QString& id) const;
  std::vector<QLayoutItem*> itemsAt(int row) const;

  std::vector<Row> rows_;
};

}  // namespace dorv::desktop
