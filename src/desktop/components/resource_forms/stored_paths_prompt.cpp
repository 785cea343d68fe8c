/*
 * Plans each pending folder rename through the controller and, if any plan would change stored
 * paths, puts all plans into one question. The answer is only returned; carrying out the rename
 * and the updates is left to the caller.
 */
#include "desktop/components/resource_forms/stored_paths_prompt.hpp"

#include <QMessageBox>
#include <QPushButton>

#include "controller/paths.hpp"

namespace dorv::desktop {

namespace {

// Relative to the root's parent, so the project folder's own name stays in front: with root
// /work/demo, /work/demo/a/x becomes demo/a/x. A path that cannot be made relative is shown in
// full, so the question can still be asked.
QString from_root(const std::string& path, const std::string& root) {
  try {
    return QString::fromStdString(controller::relative_path(path, controller::parent_path(root)));
  } catch (const std::exception&) {
    return QString::fromStdString(path);
  }
}

}  // namespace

QString stored_paths_question(const std::vector<controller::FolderRename>& plans, std::size_t listed) {
  std::size_t count = 0;
  std::size_t files = 0;
  std::size_t unreadable = 0;
  QStringList lines;
  QStringList folders;
  for (const auto& plan : plans) {
    // A plan without changes adds nothing to the text, neither its folder nor its unreadable
    // files.
    if (plan.changes.empty()) continue;
    folders << from_root(plan.folder, plan.root);
    count += plan.changes.size();
    files += plan.files().size();
    unreadable += plan.unreadable.size();
    for (const auto& change : plan.changes) {
      // The limit holds across all plans together, while `count` takes in every change: 11 changes
      // with `listed` 8 give eight lines and "... and 3 more".
      if (std::size_t(lines.size()) < listed) {
        // Both values go into one arg() call, so a "%2" inside a file name is not taken for a
        // placeholder.
        lines << QStringLiteral("%1: %2").arg(from_root(change.file, plan.root), QString::fromStdString(change.stored));
      }
    }
  }
  // The folder names are filled in last for the same reason: no later arg() can replace a "%"
  // sequence in them.
  QString text = QStringLiteral("%1 stored %2 in %3 %4 of the project %5 into %6, and would point nowhere after "
                                "the rename:\n\n")
                     .arg(count)
                     .arg(count == 1 ? QStringLiteral("path") : QStringLiteral("paths"))
                     .arg(files)
                     .arg(files == 1 ? QStringLiteral("file") : QStringLiteral("files"))
                     .arg(count == 1 ? QStringLiteral("leads") : QStringLiteral("lead"))
                     .arg(folders.join(QStringLiteral(", ")));
  text += lines.join(QLatin1Char('\n'));
  const std::size_t shown = std::size_t(lines.size());
  if (count > shown) text += QStringLiteral("\n... and %1 more").arg(count - shown);
  if (unreadable > 0) {
    text += QStringLiteral("\n\n%1 project %2 could not be read and %3 not looked into.")
                .arg(unreadable)
                .arg(unreadable == 1 ? QStringLiteral("file") : QStringLiteral("files"))
                .arg(unreadable == 1 ? QStringLiteral("was") : QStringLiteral("were"));
  }
  return text;
}

bool confirm_stored_path_updates(QWidget* parent, const std::vector<PendingRename>& renames) {
  std::vector<controller::FolderRename> plans;
  bool any = false;
  for (const PendingRename& rename : renames) {
    // Every rename is planned, even after one with changes was found, since the question covers
    // them all. The planner takes the new folder name, not the whole target path.
    plans.push_back(controller::plan_folder_rename(rename.folder, controller::file_name(rename.target)));
    any = any || !plans.back().changes.empty();
  }
  // Also the way out for an empty list of renames.
  if (!any) return true;
  QMessageBox box(parent);
  box.setIcon(QMessageBox::Warning);
  box.setWindowTitle(QStringLiteral("Stored paths lead into the folder"));
  box.setTextFormat(Qt::PlainText);
  box.setText(stored_paths_question(plans));
  box.setInformativeText(
      QStringLiteral("Update them to the new name with the rename, or cancel and save nothing?"));
  QPushButton* update = box.addButton(QStringLiteral("Update them"), QMessageBox::AcceptRole);
  box.addButton(QMessageBox::Cancel);
  box.setDefaultButton(update);
  box.exec();
  // Compares the button itself, because exec() gives no standard result for a custom button.
  // Cancel, Escape and closing the box all yield false.
  return box.clickedButton() == update;
}

}  // namespace dorv::desktop
