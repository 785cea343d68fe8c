#pragma once
// A plain list of script file paths, as typed or chosen; the Remove section of
// the script bulk editor.
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

#include "core/json.hpp"
#include "desktop/forms/form_event.hpp"

class QLineEdit;
class QPushButton;

namespace dorv::desktop {

class DynamicFormLayout;

class ScriptFilesWidget : public QWidget {
  Q_OBJECT

 public:
  struct Row {
    QString id;  // the row's id in the grid
    QLineEdit* path = nullptr;
    QPushButton* search = nullptr;
    QPushButton* remove = nullptr;
  };

  explicit ScriptFilesWidget(QWidget* parent = nullptr);

  // The rows' field texts in row order, exactly as typed.
  core::Json value() const;
  // A list of paths; throws core::TypeError for anything else.
  void setValue(const core::Json& value);

  // Adds a row showing `path` (empty without one) and returns its id.
  QString addScript(const std::optional<QString>& path = std::nullopt);

  const std::vector<Row>& rows() const { return rows_; }
  DynamicFormLayout* grid() const { return grid_; }
  QPushButton* addButton() const { return add_; }

 signals:
  // "resource_removed" with type "script" and the removed row's path text.
  void formEvent(const dorv::desktop::FormEvent& event);

 private:
  void onRowRemoved(int grid_row);

  std::vector<Row> rows_;
  DynamicFormLayout* grid_ = nullptr;
  QPushButton* add_ = nullptr;
};

}  // namespace dorv::desktop
