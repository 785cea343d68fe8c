#pragma once
// An Asset's data file, what to do with it (leave, move or copy) and how its
// path is stored when it stays where it is.
#include <QString>
#include <QWidget>
#include <optional>

#include "controller/enums.hpp"
#include "core/json.hpp"
#include "desktop/lib/form_values.hpp"

class QComboBox;
class QFrame;
class QLineEdit;
class QPushButton;

namespace dorv::desktop {

class PathTypeComboBox;

class AssetFileWidget : public QWidget {
  Q_OBJECT

 public:
  // Without the move choice the file always stays where it is.
  explicit AssetFileWidget(bool offer_move = true, QWidget* parent = nullptr);

  // {"move_file": member name ("false", "move", "copy"), "path_type": value
  // text ("root", ...), "file": the file or null}.
  core::Json value() const;
  // The same, typed.
  AssetFileValue fileValue() const;
  // Takes the file path (not a map) and refreshes the path field.
  void setValue(const QString& file);

  controller::MoveAssetFile moveFile() const;
  void setMoveFile(controller::MoveAssetFile move);
  controller::PathType pathType() const;
  std::optional<QString> file() const { return file_; }
  void setFile(const std::optional<QString>& file);

  std::optional<QString> rootPath() const { return root_; }
  void setRootPath(const std::optional<QString>& root);

  bool offersMove() const { return offer_move_; }
  QComboBox* moveBox() const { return move_box_; }
  QLineEdit* pathField() const { return path_; }
  QPushButton* selectButton() const { return select_; }
  PathTypeComboBox* pathTypeBox() const { return path_type_; }
  QFrame* pathTypeFrame() const { return path_type_frame_; }

 signals:
  // After every setFile, from Select or from code.
  void fileChanged();

 private:
  void refreshPath();
  void updatePathTypeFrame();

  bool offer_move_ = true;
  std::optional<QString> file_;
  std::optional<QString> root_;
  QComboBox* move_box_ = nullptr;
  QLineEdit* path_ = nullptr;
  QPushButton* select_ = nullptr;
  PathTypeComboBox* path_type_ = nullptr;
  QFrame* path_type_frame_ = nullptr;
};

}  // namespace dorv::desktop
