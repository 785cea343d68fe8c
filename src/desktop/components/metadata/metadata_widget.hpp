#pragma once
// Edits a resource's metadata as rows of name, type, value and a remove
// button. Values read back typed; object text is lenient JSON, normalised when
// the user leaves its box.
#include <QString>
#include <vector>

#include "controller/enums.hpp"
#include "core/json.hpp"
#include "desktop/forms/validated.hpp"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace dorv::desktop {

class DynamicFormLayout;
class MetadataTypeComboBox;

class MetadataWidget : public ValidatedWidget {
  Q_OBJECT

 public:
  struct Row {
    QString id;                    // the row's id in the grid
    QLineEdit* name = nullptr;
    MetadataTypeComboBox* type = nullptr;
    QWidget* value = nullptr;      // QLineEdit, QCheckBox or QPlainTextEdit, by type
    QPushButton* remove = nullptr;
    controller::MetadataType kind = controller::MetadataType::string;  // what `value` is made for
    bool object_valid = true;      // the object box's own flag
  };

  explicit MetadataWidget(QWidget* parent = nullptr);

  // Name -> value in row order; rows with a blank name are left out; a later
  // row of the same name replaces the value. Throws core::ValueError naming the
  // entry when a number field or object box holds text that is no value.
  core::Json value() const;
  // Replaces all rows by one row per entry. A null entry becomes an empty
  // string row, which reads back as null, so an unchanged form saves what it
  // was given. Throws core::TypeError "Unknown metadata type." for a value
  // that is none of text, number, boolean, object, list, null.
  void setValue(const core::Json& value);

  // Adds an empty string row and returns its id.
  QString addRow();
  // Switches a row's value control to `type`, carrying the old value over where it fits.
  void setRowType(int row, controller::MetadataType type);

  const std::vector<Row>& rows() const { return rows_; }
  DynamicFormLayout* grid() const { return grid_; }
  QPushButton* addButton() const { return add_; }
  bool indentObjects() const { return indent_; }
  // The index of the row whose name, type, value or X control is `control`, or -1.
  int rowOf(const QObject* control) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void switchValueControl(int row, controller::MetadataType type);
  void validateObject(QPlainTextEdit* box);
  // False when the text could not be normalised; the focus goes back.
  bool normalizeObject(QPlainTextEdit* box);
  void fillRow(int row, const core::Json& value);

  std::vector<Row> rows_;
  DynamicFormLayout* grid_ = nullptr;
  QPushButton* add_ = nullptr;
  bool indent_ = true;
};

}  // namespace dorv::desktop
