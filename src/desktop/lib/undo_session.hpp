#pragma once
// The open project's undo journal, one for the process: every change the
// desktop makes to project files runs through `recorded`, so Edit > Undo can
// take it back. Without an open project (a widget on its own, a read-only
// project, a linked state folder) a change simply runs.
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "controller/undo_journal.hpp"

namespace dorv::desktop {

class UndoSession : public QObject {
  Q_OBJECT

 public:
  static UndoSession& instance();

  // Changes from now on are recorded for the project at `root`; what was
  // recorded before (for this root or another) is forgotten. The journal's
  // folder is made at the first change, so opening a project writes nothing.
  void open(const QString& root);
  void close();
  QString root() const { return root_; }

  // Runs `operation`, recording what it changes in `scopes` under `label`,
  // when the scopes lie in the open project. Its errors go on as they are.
  void record(const QString& label, const std::vector<controller::UndoScope>& scopes,
              const std::function<void()>& operation);

  bool canUndo() const;
  bool canRedo() const;
  std::optional<QString> undoLabel() const;
  std::optional<QString> redoLabel() const;
  // The journal's undo and redo; they throw its refusals. The label of what
  // was undone or redone.
  QString undo();
  QString redo();

 signals:
  // After each record, undo and redo (also a failed one).
  void changed();

 private:
  controller::UndoJournal* journal();

  QString root_;
  std::unique_ptr<controller::UndoJournal> journal_;
};

// What a save of the resource at `path` may touch: the resource's files and
// notes, its folder's name in the folder above; with `whole_project` (a
// rename that rewrites stored paths), every project file below `root`.
std::vector<controller::UndoScope> save_scopes(const std::string& path, bool whole_project = false,
                                               const QString& root = {});
// save_scopes for each of `ids` (Containers and Assets of a bulk edit).
std::vector<controller::UndoScope> bulk_scopes(const std::vector<QString>& ids, bool whole_project = false,
                                               const QString& root = {});
// What making or adding something in the Container `parent` touches (with
// the new folder's files, so a data file moved into it is seen).
std::vector<controller::UndoScope> child_scopes(const std::string& parent);
// `scopes` and the folder of the data file `file` (absolute), so that its
// move into an Asset is undone by moving it back.
std::vector<controller::UndoScope> with_file_folder(std::vector<controller::UndoScope> scopes,
                                                    const std::string& file);

// UndoSession::record for an operation that returns a value.
template <class F>
auto recorded(const QString& label, const std::vector<controller::UndoScope>& scopes, F&& operation) {
  using Result = decltype(operation());
  if constexpr (std::is_void_v<Result>) {
    UndoSession::instance().record(label, scopes, operation);
  } else {
    std::optional<Result> out;
    UndoSession::instance().record(label, scopes, [&] { out.emplace(operation()); });
    return std::move(*out);
  }
}

}  // namespace dorv::desktop
