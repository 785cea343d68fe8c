/*
 * Words the questions asked before a subtree or bulk change, and runs the box that asks them.
 * Exclude and Duplicate both take their numbers from count_below but treat Assets differently. The
 * question functions only build text, so wording and asking can be used apart.
 */
#include "desktop/components/resource_forms/tree_change_prompt.hpp"

#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

#include "controller/parser/container.hpp"
#include "controller/paths.hpp"

namespace dorv::desktop {

namespace {

QString counted(std::size_t n, const char* one, const char* many) {
  return QStringLiteral("%1 %2").arg(n).arg(QString::fromLatin1(n == 1 ? one : many));
}

// " and the 5 Containers and 12 Assets below it", or nothing.
QString below_text(std::size_t containers, std::size_t assets) {
  // A zero count drops its part: 5 and 0 give " and the 5 Containers below it". The leading space
  // lets the result follow a name directly, and the empty result leaves just "Exclude
  // site-north?".
  QStringList parts;
  if (containers > 0) parts << counted(containers, "Container", "Containers");
  if (assets > 0) parts << counted(assets, "Asset", "Assets");
  if (parts.isEmpty()) return {};
  return QStringLiteral(" and the %1 below it").arg(parts.join(QStringLiteral(" and ")));
}

}  // namespace

// The node's own Assets count, the node itself does not. With 2 Assets, one child holding 3 Assets
// and one entry in `child_paths`, the result is 2 Containers and 5 Assets.
SubtreeCount count_below(const controller::Container& node) {
  SubtreeCount count;
  count.assets += node.assets.size();
  for (const auto& child : node.children) {
    ++count.containers;
    const SubtreeCount inner = count_below(*child);
    count.containers += inner.containers;
    count.assets += inner.assets;
  }
  // These children are known by path only, so each adds one Container and nothing from inside it.
  count.containers += node.child_paths.size();
  return count;
}

// The name is stored JSON and may be of another type; anything but a non-empty string falls back
// to the last part of the id.
QString shown_name(const controller::Container& node) {
  if (node.name.is_string() && !node.name.get<std::string>().empty()) {
    return QString::fromStdString(node.name.get<std::string>());
  }
  return QString::fromStdString(controller::file_name(node.id()));
}

QString exclude_question(const controller::Container& node, bool to_trash) {
  const SubtreeCount count = count_below(node);
  if (to_trash) {
    return QStringLiteral("Move %1%2 to the trash? Undo cannot bring it back; the trash can.")
        .arg(shown_name(node), below_text(count.containers, count.assets));
  }
  return QStringLiteral("Exclude %1%2?").arg(shown_name(node), below_text(count.containers, count.assets));
}

QString duplicate_question(const controller::Container& node) {
  const SubtreeCount count = count_below(node);
  // Passing 0 keeps the Assets out of the "Duplicate" part, as they are not copied; the sentence
  // added below names them instead.
  QString text = QStringLiteral("Duplicate %1%2?").arg(shown_name(node), below_text(count.containers, 0));
  if (count.assets > 0) {
    text += QStringLiteral(" The %1 below it are not copied.").arg(counted(count.assets, "Asset", "Assets"));
  }
  return text;
}

QString bulk_question(std::size_t changing, std::size_t selected) {
  // Equal counts need no "of the": 12 of 12 reads "Change 12 resources?".
  if (changing == selected) return QStringLiteral("Change %1?").arg(counted(changing, "resource", "resources"));
  return QStringLiteral("Change %1 of the %2 selected resources? The others hold these values already.")
      .arg(changing)
      .arg(selected);
}

std::unique_ptr<QMessageBox> change_box(QWidget* parent, const QString& title, const QString& question,
                                        const QString& accept) {
  auto box = std::make_unique<QMessageBox>(parent);
  box->setIcon(QMessageBox::Question);
  box->setWindowTitle(title);
  box->setTextFormat(Qt::PlainText);
  box->setText(question);
  QPushButton* yes = box->addButton(accept, QMessageBox::AcceptRole);
  box->addButton(QMessageBox::Cancel);
  // More than a convenience for Enter: confirm_change recognises acceptance by the default button,
  // so making Cancel the default would turn its answer round.
  box->setDefaultButton(yes);
  return box;
}

bool confirm_change(QWidget* parent, const QString& title, const QString& question, const QString& accept) {
  const auto box = change_box(parent, title, question, accept);
  // Blocks until the box is answered; the box must outlive this call, as the clicked button is
  // read from it afterwards.
  box->exec();
  return box->clickedButton() == box->defaultButton();
}

}  // namespace dorv::desktop
