#pragma once
// The rows of a previewed table as a read-only model: no item per cell, so
// a wide file's first rows are on screen without filling thousands of items
// on the window's thread. Column headers carry the guessed type under the
// column's name.
#include <QAbstractTableModel>
#include <memory>

#include "desktop/lib/preview_content.hpp"

namespace dorv::desktop {

class PreviewTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit PreviewTableModel(QObject* parent = nullptr);

  // Shows `table` (shared with the preview that read it); null empties.
  void set_table(std::shared_ptr<const PreviewTable> table);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 private:
  std::shared_ptr<const PreviewTable> table_;
};

}  // namespace dorv::desktop
