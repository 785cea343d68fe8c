/*
 * Serves a shared, constant table to Qt's views, building each cell's value when a view asks for
 * it. The reset in set_table makes views drop their old indexes, on which data relies when it
 * looks up a row.
 */
#include "desktop/components/preview/preview_table_model.hpp"

namespace dorv::desktop {

PreviewTableModel::PreviewTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void PreviewTableModel::set_table(std::shared_ptr<const PreviewTable> table) {
  beginResetModel();
  table_ = std::move(table);
  endResetModel();
}

int PreviewTableModel::rowCount(const QModelIndex& parent) const {
  // Cells have no children, so a valid parent reports no rows.
  return parent.isValid() || !table_ ? 0 : int(table_->rows.size());
}

int PreviewTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() || !table_ ? 0 : int(table_->header.size());
}

QVariant PreviewTableModel::data(const QModelIndex& index, int role) const {
  if (!table_ || !index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole)) return {};
  const QStringList& row = table_->rows[std::size_t(index.row())];
  // A short row leaves its last cells empty.
  return index.column() < row.size() ? row[index.column()] : QString();
}

QVariant PreviewTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || !table_) return {};
  if (orientation == Qt::Vertical) return section + 1;
  if (section < 0 || section >= table_->header.size()) return {};
  // A column beyond the end of types is shown as text, so the two lists may differ in length.
  const ColumnType type = std::size_t(section) < table_->types.size() ? table_->types[section] : ColumnType::text;
  return table_->header[section] + '\n' + column_type_name(type);
}

}  // namespace dorv::desktop
