#pragma once
// Before a change to a whole subtree (Exclude, Duplicate) or to many
// resources at once (a bulk edit): the user is told what it takes in, and
// chooses.
#include <QString>
#include <cstddef>
#include <memory>

class QMessageBox;
class QWidget;

namespace dorv::controller {
class Container;
}

namespace dorv::desktop {

// How many Containers and Assets lie below `node` (not counting it).
struct SubtreeCount {
  std::size_t containers = 0;
  std::size_t assets = 0;
};
SubtreeCount count_below(const controller::Container& node);

// A Container as the user knows it: its name, else its folder's name.
QString shown_name(const controller::Container& node);

// "Exclude site-north and the 5 Containers and 12 Assets below it?" (what
// Exclude takes out, and Duplicate copies but the Assets).
QString exclude_question(const controller::Container& node, bool to_trash);
QString duplicate_question(const controller::Container& node);
// "Change 12 resources?", or "Change 3 of the 12 selected resources?" when
// the others hold the values already.
QString bulk_question(std::size_t changing, std::size_t selected);

// The message box confirm_change runs: the question, `accept` and Cancel.
std::unique_ptr<QMessageBox> change_box(QWidget* parent, const QString& title, const QString& question,
                                        const QString& accept);
// A message box with the question, offering `accept` (true) and Cancel.
bool confirm_change(QWidget* parent, const QString& title, const QString& question, const QString& accept);

}  // namespace dorv::desktop
