#pragma once
// What the Project tab knows apart from its widgets: the parsed root and the
// folder it came from, one NodeState per Container, the preview field and the
// user's selection of Containers and Assets. The tree, its nodes, the project
// view, the search panel and the bulk actions all read and change these here,
// so a Container off screen keeps its state without any widget.
#include <QObject>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "controller/enums.hpp"
#include "controller/parser/container.hpp"
#include "desktop/components/project_tree/node_state.hpp"
#include "desktop/lib/run_status.hpp"

namespace dorv::desktop {

// Containers in the order they were selected; Assets by the Container they
// belong to, Containers in the order their first Asset was selected.
struct Selection {
  using Assets = std::vector<std::pair<QString, QStringList>>;
  QStringList containers;
  Assets assets;

  bool has_assets() const;
  bool operator==(const Selection&) const = default;
};

class ProjectModel : public QObject {
  Q_OBJECT

 public:
  explicit ProjectModel(QObject* parent = nullptr);

  QString root_path() const { return root_path_; }
  // Each Container's analysis status; the model's own, never null.
  RunStatus* run_status() const { return run_status_; }
  void set_root_path(const QString& path);

  // Null when the root folder is no Container or nothing was parsed yet.
  const std::shared_ptr<controller::Container>& root() const { return root_; }
  // A new tree: states anew, those in `collapsed` collapsed. The selection
  // loses what the new tree no longer holds.
  void set_root(std::shared_ptr<controller::Container> root, const std::set<QString>& collapsed = {});
  // Re-reads the Container `id` and everything below it from disk, keeping
  // the collapsed states of the ids still there. Throws what reading throws
  // (the tree is then as it was); core::KeyError for an unknown id.
  void reload_subtree(const QString& id);

  // Children and Assets in natural order of their names (the default), or as
  // the parser gives them (folder order); taken by the next set_root and
  // reload_subtree.
  bool natural_order() const { return natural_order_; }
  void set_natural_order(bool natural) { natural_order_ = natural; }

  const std::map<QString, NodeState>& states() const { return states_; }
  // Null for an id the tree does not hold.
  const NodeState* state(const QString& id) const;
  controller::Container* container(const QString& id) const;
  // The id of the Container holding `id`; absent for the root or an unknown id.
  std::optional<QString> parent_id(const QString& id) const;
  bool contains(const QString& container_id, const std::optional<QString>& asset_id = std::nullopt) const;

  bool expanded(const QString& id) const;
  // core::KeyError for an unknown id.
  void set_expanded(const QString& id, bool expanded);
  std::set<QString> collapsed_ids() const;
  // Where the view keeps the widget it draws for a Container (null: none).
  void set_widget(const QString& id, ProjectTreeNode* widget);

  std::optional<controller::ContainerFields> preview() const { return preview_; }
  void set_preview(std::optional<controller::ContainerFields> preview);

  const Selection& selection() const { return selection_; }
  bool container_selected(const QString& id) const { return selection_.containers.contains(id); }
  bool asset_selected(const QString& container_id, const QString& asset_id) const;
  // The Assets selected in one Container (empty when none).
  QStringList selected_assets_of(const QString& container_id) const;
  void select_container(const QString& id);
  void deselect_container(const QString& id);
  void clear_container_selection();
  void select_asset(const QString& container_id, const QString& asset_id);
  void deselect_asset(const QString& container_id, const QString& asset_id);
  void clear_asset_selection();
  // Keeps only what the tree holds (renamed, excluded, deleted resources go).
  void prune_selection();

 signals:
  void rootPathChanged(const QString& path);
  void rootChanged();
  void subtreeReloaded(const QString& id);
  void expandedChanged(const QString& id, bool expanded);
  void previewChanged();
  void containerSelectionChanged(const QString& id, bool selected);
  void assetSelectionChanged(const QString& container_id, const QString& asset_id, bool selected);
  void selectionChanged();

 private:
  void add_states(const controller::Container& node, std::vector<std::size_t> index_path,
                  const std::set<QString>& collapsed);
  void drop_states_below(const controller::Container& node);

  QString root_path_;
  RunStatus* run_status_;
  std::shared_ptr<controller::Container> root_;
  std::map<QString, NodeState> states_;
  std::optional<controller::ContainerFields> preview_;
  Selection selection_;
  bool natural_order_ = true;
};

}  // namespace dorv::desktop
