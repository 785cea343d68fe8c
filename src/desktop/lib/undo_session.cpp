/*
 * Keeps one undo journal for the open project and runs file changes through it. open and close
 * only set the root and drop the journal; the first record that touches the project creates it.
 * The free functions build the scopes a change hands to record, which filters them against the
 * root. Listeners follow the state through changed, which is emitted on failures too.
 */
#include "desktop/lib/undo_session.hpp"

#include "controller/dorv_error.hpp"
#include "controller/paths.hpp"
#include "core/errors.hpp"
#include "core/paths.hpp"
#include "core/state_folder.hpp"

namespace dorv::desktop {

namespace fs = std::filesystem;

UndoSession& UndoSession::instance() {
  static UndoSession session;
  return session;
}

void UndoSession::open(const QString& root) {
  // Opening the root that is already open keeps its journal and emits nothing.
  if (root == root_ && !root.isEmpty()) return;
  journal_.reset();
  root_ = root;
  emit changed();
}

void UndoSession::close() {
  journal_.reset();
  root_.clear();
  emit changed();
}

// Creates the journal on demand. A failed attempt leaves journal_ null, so the next recorded
// change tries again.
controller::UndoJournal* UndoSession::journal() {
  if (!journal_ && !root_.isEmpty()) {
    try {
      journal_ = std::make_unique<controller::UndoJournal>(core::path_from_utf8(root_.toStdString()));
    } catch (const core::Error&) {
      // No journal to be had (a read-only project, a linked state folder):
      // changes go on unrecorded, and their own writes say what is wrong.
    }
  }
  return journal_.get();
}

void UndoSession::record(const QString& label, const std::vector<controller::UndoScope>& scopes,
                         const std::function<void()>& operation) {
  // Only what lies in the project is compared (the folder above the root is
  // not the project's).
  const fs::path root = core::path_from_utf8(root_.toStdString());
  std::vector<controller::UndoScope> inside;
  if (!root_.isEmpty()) {
    for (const auto& scope : scopes) {
      if (core::path_below(root, scope.folder)) inside.push_back(scope);
    }
  }
  // With no scope inside the project, journal() is not even called, so such a change cannot create
  // a journal.
  controller::UndoJournal* kept = inside.empty() ? nullptr : journal();
  if (!kept) {
    operation();
    return;
  }
  try {
    kept->record(label.toStdString(), inside, operation);
  } catch (...) {
    // The operation may have changed files before it threw, so listeners are told before the error
    // goes on.
    emit changed();
    throw;
  }
  emit changed();
}

// Reads journal_ and not journal(), so asking creates nothing; the answer is false until record
// has made a journal.
bool UndoSession::canUndo() const { return journal_ && journal_->can_undo(); }
bool UndoSession::canRedo() const { return journal_ && journal_->can_redo(); }

std::optional<QString> UndoSession::undoLabel() const {
  if (!canUndo()) return std::nullopt;
  return QString::fromStdString(*journal_->undo_label());
}

std::optional<QString> UndoSession::redoLabel() const {
  if (!canRedo()) return std::nullopt;
  return QString::fromStdString(*journal_->redo_label());
}

QString UndoSession::undo() {
  if (!journal_) throw controller::DorvError("There is nothing to undo.");
  try {
    const QString label = QString::fromStdString(journal_->undo());
    emit changed();
    return label;
  } catch (...) {
    emit changed();
    throw;
  }
}

QString UndoSession::redo() {
  if (!journal_) throw controller::DorvError("There is nothing to redo.");
  try {
    const QString label = QString::fromStdString(journal_->redo());
    emit changed();
    return label;
  } catch (...) {
    emit changed();
    throw;
  }
}

std::vector<controller::UndoScope> save_scopes(const std::string& path, bool whole_project, const QString& root) {
  const fs::path folder = core::path_from_utf8(path);
  // The number is how many levels below the folder are covered, -1 for no limit. Saving /p/a gives
  // {/p/a, 1} and {/p, 0}, and whole_project with root /p adds {/p, -1}. If the path is the root
  // itself, record drops the scope of its parent.
  std::vector<controller::UndoScope> scopes = {{folder, 1}, {folder.parent_path(), 0}};
  if (whole_project && !root.isEmpty()) scopes.push_back({core::path_from_utf8(root.toStdString()), -1});
  return scopes;
}

std::vector<controller::UndoScope> bulk_scopes(const std::vector<QString>& ids, bool whole_project,
                                               const QString& root) {
  std::vector<controller::UndoScope> scopes;
  // One unlimited scope on the root already covers every id inside the project.
  if (whole_project && !root.isEmpty()) return {{core::path_from_utf8(root.toStdString()), -1}};
  for (const QString& id : ids) {
    // Two scopes per id, with repeats kept: /p/a and /p/b give four, {/p, 0} twice.
    for (auto& scope : save_scopes(id.toStdString())) scopes.push_back(std::move(scope));
  }
  return scopes;
}

std::vector<controller::UndoScope> child_scopes(const std::string& parent) {
  return {{core::path_from_utf8(parent), 1}};
}

std::vector<controller::UndoScope> with_file_folder(std::vector<controller::UndoScope> scopes,
                                                    const std::string& file) {
  // A file at /d/x.csv adds {/d, 0}; record ignores it when /d is outside the project.
  if (!file.empty()) scopes.push_back({core::path_from_utf8(file).parent_path(), 0});
  return scopes;
}

}  // namespace dorv::desktop
