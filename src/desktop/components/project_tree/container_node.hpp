#pragma once
// The box that stands for one Container in the project tree: its name, a
// preview of one chosen field, and buttons and a context menu for what can be
// done with it. Files dropped on it become its Assets. Every change it makes
// goes through the controller and is reported as a node event; every failure
// becomes an `error` node event, never an exception out of a Qt slot.
#include <QFrame>
#include <QLabel>
#include <QStackedWidget>
#include <QString>
#include <array>
#include <map>
#include <memory>
#include <optional>

#include "controller/enums.hpp"
#include "controller/parser/container.hpp"
#include "desktop/components/project_tree/project_tree_node.hpp"

class QContextMenuEvent;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QMouseEvent;

namespace dorv::controller {
class Note;
}

namespace dorv::desktop {

class StatusBadge;

struct AssetState {
  // The label that shows the Asset (the project view marks it selected);
  // null until the Assets page is first shown.
  QLabel* widget = nullptr;
};

class ContainerNode : public ProjectTreeNode {
  Q_OBJECT

 public:
  // An empty `root_path` means no project root was given.
  ContainerNode(std::shared_ptr<controller::Container> container, const QString& root_path, QWidget* parent = nullptr);

  const controller::Container& container() const { return *container_; }
  QString id() const;
  std::optional<controller::ContainerFields> preview() const { return preview_; }
  const std::map<QString, AssetState>& assetStates() const { return asset_states_; }
  QLabel* nameLabel() const { return name_label_; }
  QStackedWidget* previewStack() const { return preview_stack_; }
  QStackedWidget* visibilityStack() const { return visibility_stack_; }

  void on_event(const TreeEvent& event) override;
  void setExpandedLook(bool expanded) override;
  // Not while a dialog of it is open: the dialog edits its Container.
  bool rebind(const std::shared_ptr<controller::Container>& container) override;
  void setRunStatus(RunStatus* store) override;
  StatusBadge* statusBadge() const { return badge_; }
  void set_preview(std::optional<controller::ContainerFields> preview);
  // Re-reads the Container (from `new_id` when given) and rebuilds the texts
  // and pages. Throws what reading throws.
  void reload(const std::optional<QString>& new_id = std::nullopt, bool children = false);
  void set_visible(bool visible);

  // Actions; none lets an exception out.
  void add_child();
  void open_editor();
  void edit_scripts();
  void duplicate_tree();
  void exclude_tree();
  void open_file(const QString& path);
  void add_assets(const QStringList& files, controller::MoveAssetFile move = controller::MoveAssetFile::move);
  void open_asset(const std::shared_ptr<controller::Asset>& asset);
  void asset_clicked(QMouseEvent& event, const std::shared_ptr<controller::Asset>& asset);
  void open_note(const controller::Note& note);
  // "Add Asset...": the Asset dialog for this Container, a data file required.
  void add_asset();
  // "New Note...": a note in this Container's `_notes` folder.
  void new_note();
  // Single clicks on a script label: Ctrl toggles its autorun, Alt opens it.
  void toggleAutorun(QMouseEvent& event, const QString& script, const QString& root);
  void openScript(QMouseEvent& event, const QString& script, const QString& root);

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void show_preview();
  void update_texts();
  QWidget* metadata_page();
  QWidget* assets_page();
  QWidget* scripts_page();
  QWidget* notes_page();
  void replace_page(int index, QWidget* page);
  // The texts, the Asset entries and the pages anew from `container_`.
  void refill();
  // One entry per Asset, without labels until the Assets page is built.
  void list_assets();
  // Builds the metadata, Assets, Scripts or Notes page at that stack index
  // once; other indexes need no building.
  void build_page(int index);
  void emit_event(NodeEvent event);
  // Runs an action; a failure becomes an `error` event with its text.
  template <class F>
  void guarded(F&& action);
  // Runs a dialog's Submit work; a failure becomes an `error` event and is
  // thrown on, so the dialog stays open.
  template <class F>
  auto reported(F&& action);

  std::shared_ptr<controller::Container> container_;
  QString root_path_;
  std::optional<controller::ContainerFields> preview_;
  std::map<QString, AssetState> asset_states_;
  static constexpr int lazy_pages = 4;
  // Which of the metadata, Assets, Scripts and Notes pages are built.
  std::array<bool, lazy_pages> built_{};
  QLabel* name_label_ = nullptr;
  QLabel* type_label_ = nullptr;
  QLabel* tags_label_ = nullptr;
  QLabel* description_label_ = nullptr;
  QStackedWidget* preview_stack_ = nullptr;
  QStackedWidget* visibility_stack_ = nullptr;
  StatusBadge* badge_ = nullptr;
};

}  // namespace dorv::desktop
