/*
 * Lays out rows in a grid, with rows_ as the list of what is held, one entry per grid row in the
 * same order. addRow places its items at the next free grid row; removeRow takes a row's items
 * out, shifts the later rows up by one and then reports the old index. QGridLayout does not shrink
 * its own row count, so row positions come from rows_ instead.
 */
#include "desktop/forms/dynamic_form_layout.hpp"

#include <QAbstractButton>
#include <QFrame>
#include <algorithm>

#include "core/errors.hpp"
#include "format/uuid4.hpp"

namespace dorv::desktop {

DynamicFormLayout::DynamicFormLayout(QWidget* parent) : QGridLayout(parent) {}

QString DynamicFormLayout::addRow(const std::vector<Item>& items, QAbstractButton* remover, Placement placement) {
  const int row = activeRowCount();
  const QString id = QString::fromStdString(format::new_uuid4());
  rows_.push_back({id, placement});
  int column = 0;
  for (const Item& item : items) {
    QWidget* widget = nullptr;
    if (auto* layout = std::get_if<QLayout*>(&item)) {
      auto* frame = new QFrame;
      frame->setLayout(*layout);
      widget = frame;
    } else {
      widget = std::get<QWidget*>(item);
    }
    addWidget(widget, row, column, placement.row_span, placement.column_span, placement.alignment);
    widget->show();
    ++column;
  }
  if (remover) {
    // The id, not the position, is bound: other rows may move before the click.
    connect(remover, &QAbstractButton::clicked, this, [this, id] {
      // The button lives on until its deferred deletion, so a second click can still arrive;
      // without this test removeRow would throw out of the slot.
      if (rowIndex(id) >= 0) removeRow(id);
    });
  }
  return id;
}

int DynamicFormLayout::rowIndex(const QString& id) const {
  auto it = std::find_if(rows_.begin(), rows_.end(), [&](const Row& row) { return row.id == id; });
  return it == rows_.end() ? -1 : static_cast<int>(it - rows_.begin());
}

std::vector<QLayoutItem*> DynamicFormLayout::itemsAt(int row) const {
  std::vector<QLayoutItem*> items;
  for (int column = 0; column < columnCount(); ++column) {
    QLayoutItem* item = itemAtPosition(row, column);
    // An item spanning columns is found once per column it covers.
    if (item && std::find(items.begin(), items.end(), item) == items.end()) items.push_back(item);
  }
  return items;
}

std::vector<QWidget*> DynamicFormLayout::rowWidgets(const QString& id) const {
  std::vector<QWidget*> widgets;
  const int index = rowIndex(id);
  if (index < 0) return widgets;
  for (QLayoutItem* item : itemsAt(index)) {
    if (item->widget()) widgets.push_back(item->widget());
  }
  return widgets;
}

void DynamicFormLayout::removeRow(const QString& id) {
  const int index = rowIndex(id);
  if (index < 0) throw core::RuntimeError("Row does not exist.");
  for (QLayoutItem* item : itemsAt(index)) {
    // Taking an item out of a layout hands it to the caller, hence the delete below, which frees
    // the item but not its widget.
    removeItem(item);
    if (QWidget* widget = item->widget()) {
      widget->hide();
      // Nothing reads a removed row again; its widgets go with the next event loop turn.
      widget->deleteLater();
    }
    delete item;
  }
  // With rows A, B and C, removing B (index 1) moves C from grid row 2 to 1. rows_ is still the
  // old list here, so rows_[2] is C's placement; erasing first would pair items with the wrong
  // entry.
  for (int row = index + 1; row < activeRowCount(); ++row) {
    const Placement& placement = rows_[row].placement;
    for (int c = 0; c < columnCount(); ++c) {
      QLayoutItem* item = itemAtPosition(row, c);
      if (!item) continue;
      int r = 0, col = 0, rs = 0, cs = 0;
      getItemPosition(indexOf(item), &r, &col, &rs, &cs);
      if (r != row || col != c) continue;  // covered by a spanning item
      removeItem(item);
      addItem(item, row - 1, c, placement.row_span, placement.column_span, placement.alignment);
    }
  }
  rows_.erase(rows_.begin() + index);
  // Sent after the erase, so a listener sees rows() without the row and can use the index on a
  // parallel list of its own.
  emit rowRemoved(index);
}

void DynamicFormLayout::clear() {
  // removeRow erases from rows_, so the ids are copied first rather than walking the vector while
  // it changes.
  std::vector<QString> ids;
  for (const Row& row : rows_) ids.push_back(row.id);
  for (const QString& id : ids) removeRow(id);
}

}  // namespace dorv::desktop
