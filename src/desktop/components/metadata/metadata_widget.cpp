/*
 * Edits a JSON object of metadata as a grid of rows, where a row's type decides which control
 * holds its value. rows_ mirrors the grid without its header, so grid row n belongs to rows_[n -
 * 1] and the two have to change together. setValue clears the rows and fills one per entry through
 * addRow and fillRow; a change of type goes through the type box's signal to switchValueControl,
 * which replaces the control. value reads the controls back. Object boxes are checked on every
 * edit and rewritten when they lose focus.
 */
#include "desktop/components/metadata/metadata_widget.hpp"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "controller/values/coerce_json.hpp"
#include "controller/values/json_text.hpp"
#include "controller/values/metadata_value.hpp"
#include "core/errors.hpp"
#include "core/json_error.hpp"
#include "desktop/components/metadata/metadata_type_combo_box.hpp"
#include "desktop/forms/dynamic_form_layout.hpp"
#include "desktop/lib/css_class.hpp"
#include "desktop/lib/desktop_settings.hpp"

namespace dorv::desktop {

using controller::MetadataType;
using core::Json;

namespace {

const QString invalid_class = QStringLiteral("invalid-input");

// Name, type and X stay at the top of a row that an object box makes tall.
QLayout* top_aligned(QWidget* widget) {
  auto* layout = new QVBoxLayout;
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(widget);
  layout->setAlignment(Qt::AlignTop);
  return layout;
}

// Asks the same reader that value() uses, so a field's mark and the save agree on what a number
// is. Callers test for blank text first.
bool reads_as_number(const QString& text) {
  try {
    controller::get_metadata_value_by_kind({text.toStdString(), false}, MetadataType::number);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// The stored form itself: an integer without a fraction, a float in its
// shortest form that reads back as a float (3.0), so an untouched save writes
// back what was stored.
QString number_text(const Json& value) { return QString::fromStdString(value.dump()); }

// An object box grows with its lines from its initial 50 pixels, up to a
// height that keeps several rows in view; longer text scrolls.
void fit_height(QPlainTextEdit* box) {
  // Counts blocks, so a long line that merely wraps adds no height. With a line spacing of 16 and
  // margins of 14, one line gives 30 and is raised to 50, five lines give 94, and twenty give 334
  // and are cut to 200.
  const int lines = std::max(1, box->document()->blockCount());
  const int margins = 2 * box->frameWidth() + 2 * static_cast<int>(box->document()->documentMargin()) + 4;
  box->setFixedHeight(std::clamp(lines * box->fontMetrics().lineSpacing() + margins, 50, 200));
}

// A check box has no text and gives an empty string; switchValueControl and value() rely on that.
QString control_text(const QWidget* control) {
  if (auto* line = qobject_cast<const QLineEdit*>(control)) return line->text();
  if (auto* box = qobject_cast<const QPlainTextEdit*>(control)) return box->toPlainText();
  return {};
}

}  // namespace

MetadataWidget::MetadataWidget(QWidget* parent) : ValidatedWidget(true, parent) {
  indent_ = DesktopSettings::load().indent_metadata_object;

  auto* layout = new QVBoxLayout(this);
  auto* header = new QHBoxLayout;
  add_ = new QPushButton(QStringLiteral("Add Metadata"));
  header->addWidget(add_, 0, Qt::AlignHCenter);
  layout->addLayout(header);

  grid_ = new DynamicFormLayout;
  grid_->setAlignment(Qt::AlignTop);
  std::vector<DynamicFormLayout::Item> labels;
  for (const char* text : {"Name", "Type", "Value"}) {
    auto* label = new QLabel(QString::fromLatin1(text));
    setCssClass(label, QStringLiteral("lbl-field"));
    labels.emplace_back(label);
  }
  grid_->addRow(labels);
  // The value column takes the room a wide object box wants.
  grid_->setColumnStretch(2, 1);
  layout->addLayout(grid_);
  layout->addStretch();

  // Keeps rows_ in step with the grid: removing grid row 3 erases rows_[2]. setValue depends on
  // this too, since its loop removes the first row until rows_ is empty. The cast wraps for grid
  // row 0, which is why grid_row is tested as well.
  connect(grid_, &DynamicFormLayout::rowRemoved, this, [this](int grid_row) {
    // Grid row 0 is the header.
    const auto index = static_cast<std::size_t>(grid_row - 1);
    if (grid_row >= 1 && index < rows_.size()) rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(index));
  });
  // Only the user's own new row takes the keyboard: a form filled from a
  // selection must not pull it away from where the user is.
  connect(add_, &QPushButton::clicked, this, [this] {
    addRow();
    rows_.back().name->setFocus();
  });
}

// Indexes shift when an earlier row goes, so signal handlers keep the control's pointer and ask
// for its index when they run. -1 means the control is in no row, as with one that has been
// replaced.
int MetadataWidget::rowOf(const QObject* control) const {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const Row& row = rows_[i];
    if (control == row.name || control == row.type || control == row.value || control == row.remove)
      return static_cast<int>(i);
  }
  return -1;
}

QString MetadataWidget::addRow() {
  Row row;
  row.name = new QLineEdit;
  // Wide enough to read a usual key beside a wide object box.
  row.name->setMinimumWidth(row.name->fontMetrics().averageCharWidth() * 12);
  row.value = new QLineEdit;
  row.type = new MetadataTypeComboBox;
  row.remove = new QPushButton(QStringLiteral("X"));
  setCssClass(row.remove, QStringLiteral("btn-remove"));
  row.id =
      grid_->addRow({top_aligned(row.name), top_aligned(row.type), row.value, top_aligned(row.remove)}, row.remove);
  rows_.push_back(row);
  setTabOrder(row.name, row.type);
  setTabOrder(row.type, row.value);
  setTabOrder(row.value, row.remove);

  MetadataTypeComboBox* type = row.type;
  connect(type, &QComboBox::currentIndexChanged, this, [this, type] {
    const int index = rowOf(type);
    if (index >= 0) switchValueControl(index, type->currentType());
  });
  return row.id;
}

// Only moves the type box; its signal then runs switchValueControl before this returns. A type the
// row already has emits nothing and leaves the control as it is.
void MetadataWidget::setRowType(int row, MetadataType type) {
  rows_.at(static_cast<std::size_t>(row)).type->setCurrentType(type);
}

// Builds the control for the new type, carries over text that fits, then swaps it into the grid
// cell and the row. From string to number "12" is kept and "abc" dropped. An object box holding
// "[1]" becomes the string "[1]", but text with a line break is dropped. A check box carries
// nothing over.
void MetadataWidget::switchValueControl(int index, MetadataType type) {
  Row& row = rows_.at(static_cast<std::size_t>(index));
  QWidget* old = row.value;
  const bool old_is_line = qobject_cast<QLineEdit*>(old) != nullptr;
  const bool old_is_box = qobject_cast<QPlainTextEdit*>(old) != nullptr;
  const QString text = control_text(old);

  QWidget* control = nullptr;
  switch (type) {
    case MetadataType::string:
    case MetadataType::number: {
      auto* line = new QLineEdit;
      QString carried;
      if (old_is_line) {
        carried = text;
      } else if (old_is_box && !text.contains(QLatin1Char('\n'))) {
        carried = text.trimmed();
      }
      if (type == MetadataType::number && !carried.trimmed().isEmpty() && !reads_as_number(carried)) carried.clear();
      line->setText(carried);
      if (type == MetadataType::number) {
        // Marked as the user types, so the field shows what value() would refuse.
        connect(line, &QLineEdit::textChanged, line, [line](const QString& now) {
          toggle_widget_css_class(line, invalid_class, !now.trimmed().isEmpty() && !reads_as_number(now));
        });
      }
      control = line;
      break;
    }
    case MetadataType::boolean: control = new QCheckBox; break;
    case MetadataType::object: {
      auto* box = new QPlainTextEdit;
      box->setMinimumWidth(240);
      // Tab leaves the box instead of typing a tab, so the tab order set below works from here
      // too.
      box->setTabChangesFocus(true);
      fit_height(box);
      connect(box, &QPlainTextEdit::textChanged, this, [this, box] {
        fit_height(box);
        validateObject(box);
      });
      box->installEventFilter(this);
      if (old_is_line && !text.isEmpty()) box->setPlainText(text);
      control = box;
      break;
    }
  }
  if (!control) throw core::ValueError("Invalid metadata type.");

  // The old control leaves the grid; the new one takes its cell.
  const int grid_row = index + 1;
  // removeWidget only takes the control out of the layout, so it is hidden at once and deleted
  // later from the event loop, after any signal still being handled.
  if (old) {
    grid_->removeWidget(old);
    old->hide();
    old->deleteLater();
  }
  const RowPlacement placement = grid_->rows().at(static_cast<std::size_t>(grid_row)).placement;
  grid_->addWidget(control, grid_row, 2, placement.row_span, placement.column_span, placement.alignment);
  control->show();
  row.value = control;
  row.kind = type;
  row.object_valid = true;

  // A new control sits at the end of the focus chain, so the row's order is set again.
  setTabOrder(row.name, row.type);
  setTabOrder(row.type, row.value);
  setTabOrder(row.value, row.remove);
}

// Takes strict JSON only, so lenient text stays marked until normalizeObject rewrites it. Empty
// text counts as invalid here. rowOf gives -1 while switchValueControl fills a box that is not yet
// in its row; then only the mark changes.
void MetadataWidget::validateObject(QPlainTextEdit* box) {
  const int index = rowOf(box);
  bool ok = false;
  const std::string text = box->toPlainText().trimmed().toStdString();
  if (!text.empty()) ok = Json::accept(text);
  if (index >= 0) rows_[static_cast<std::size_t>(index)].object_valid = ok;
  toggle_widget_css_class(box, invalid_class, !ok);
}

// Accepts an object or a list and nothing else. Blank text is left alone and returns true, so an
// empty box does not hold the focus. On failure the text stays as typed.
bool MetadataWidget::normalizeObject(QPlainTextEdit* box) {
  const QString text = box->toPlainText();
  if (text.trimmed().isEmpty()) return true;
  std::string normal;
  try {
    normal = controller::coerce_to_json(text.toStdString(), {"object", "list"},
                                        indent_ ? std::optional<int>(4) : std::nullopt);
  } catch (const std::exception&) {
    valid = false;
    toggle_widget_css_class(box, invalid_class, true);
    return false;
  }
  toggle_widget_css_class(box, invalid_class, false);
  const QString shown = QString::fromStdString(normal);
  // Written only when it differs, since setPlainText resets the cursor and the undo history and
  // runs validateObject again.
  if (shown != text) box->setPlainText(shown);
  valid = true;
  return true;
}

// switchValueControl installs this filter on the object boxes. The rowOf test skips a box that is
// no longer in a row. The timer has the box as its context, so it does nothing if the box is gone
// by then.
bool MetadataWidget::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut) {
    if (auto* box = qobject_cast<QPlainTextEdit*>(watched); box && rowOf(box) >= 0) {
      if (!normalizeObject(box)) {
        // Back into the box once the focus change is done, so the user can fix the text.
        QTimer::singleShot(0, box, [box] { box->setFocus(Qt::OtherFocusReason); });
      }
    }
  }
  return ValidatedWidget::eventFilter(watched, event);
}

// Nothing is returned unless every named row converts: the first failure marks its control and
// throws. Text "abc" in a number row named "n" gives "Metadata 'n': not a number: 'abc'".
Json MetadataWidget::value() const {
  Json out = Json::object();
  for (const Row& row : rows_) {
    const QString name = row.name->text().trimmed();
    if (name.isEmpty()) continue;
    const std::string key = name.toStdString();
    controller::MetadataControlState state;
    state.text = control_text(row.value).toStdString();
    if (auto* box = qobject_cast<QCheckBox*>(row.value)) state.checked = box->isChecked();
    try {
      out[key] = controller::get_metadata_value_by_kind(state, row.kind);
    } catch (const std::exception& error) {
      toggle_widget_css_class(row.value, invalid_class, true);
      const std::string shown = QString::fromStdString(state.text).trimmed().toStdString();
      if (row.kind == MetadataType::number)
        throw core::ValueError("Metadata '" + key + "': not a number: '" + shown + "'");
      // The reader's own text ("[json.exception...]") said in words.
      const bool json = dynamic_cast<const core::Json::exception*>(&error) != nullptr;
      throw core::ValueError("Metadata '" + key + "': not JSON: " +
                             (json ? core::json_problem(error.what(), state.text) : std::string(error.what())));
    }
  }
  return out;
}

// The type test comes before any row is removed, so a refused value leaves the form as it was.
// Null just empties it.
void MetadataWidget::setValue(const Json& value) {
  if (!value.is_null() && !value.is_object()) throw core::TypeError("Metadata must be a JSON object.");
  while (!rows_.empty()) grid_->removeRow(rows_.front().id);
  if (value.is_null()) return;
  for (const auto& [name, entry] : value.items()) {
    addRow();
    const int index = static_cast<int>(rows_.size()) - 1;
    rows_.back().name->setText(QString::fromStdString(name));
    fillRow(index, entry);
  }
}

void MetadataWidget::fillRow(int index, const Json& value) {
  MetadataType type = MetadataType::string;
  if (value.is_string() || value.is_null()) {
    type = MetadataType::string;
  } else if (value.is_boolean()) {
    type = MetadataType::boolean;
  } else if (value.is_number()) {
    type = MetadataType::number;
  } else if (value.is_object() || value.is_array()) {
    type = MetadataType::object;
  } else {
    throw core::TypeError("Unknown metadata type.");
  }
  setRowType(index, type);
  // Fetched only after setRowType, because a switch replaces the control: for a number entry the
  // row's first QLineEdit is already waiting for deletion here. The casts below hold because the
  // control now matches `type`.
  QWidget* control = rows_.at(static_cast<std::size_t>(index)).value;
  switch (type) {
    case MetadataType::string:
      // A null entry shows as an empty string row, which reads back as null.
      if (value.is_string())
        qobject_cast<QLineEdit*>(control)->setText(QString::fromStdString(value.get<std::string>()));
      break;
    case MetadataType::number: qobject_cast<QLineEdit*>(control)->setText(number_text(value)); break;
    case MetadataType::boolean: qobject_cast<QCheckBox*>(control)->setChecked(value.get<bool>()); break;
    case MetadataType::object: {
      const std::string text = controller::json_text(value, indent_ ? std::optional<int>(4) : std::nullopt);
      qobject_cast<QPlainTextEdit*>(control)->setPlainText(QString::fromStdString(text));
      break;
    }
  }
}

}  // namespace dorv::desktop
