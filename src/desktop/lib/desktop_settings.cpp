/*
 * Reads and writes the typed settings structures through QSettings, each function opening its own
 * store on the application's default location. Loading starts from a default-constructed value and
 * overwrites it with what is stored, so the member initialisers serve as the fallbacks. Writing is
 * split by occasion: preferences, run choices, last root and folder order touch separate keys and
 * leave the others alone. What is kept per project lives in a group named by a digest of its root,
 * and saving it rewrites that group whole.
 */
#include "desktop/lib/desktop_settings.hpp"

#include <QCryptographicHash>
#include <QSettings>

namespace dorv::desktop {

namespace {

std::optional<controller::MoveAssetFile> read_move_assets(const QSettings& store) {
  const QVariant stored = store.value(DesktopSettings::move_assets_key);
  // Only a missing key is invalid, which keeps "never chosen" apart from a stored text that
  // matches nothing and ends as copy.
  if (!stored.isValid()) return std::nullopt;
  const QString text = stored.toString();
  if (auto member = controller::enum_from_name<controller::MoveAssetFile>(text.toStdString())) return *member;
  // The member name "false" and the boolean false read alike; only true is left.
  if (text.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0) return controller::MoveAssetFile::move;
  return controller::MoveAssetFile::copy;
}

controller::FolderNameField read_folder_name_field(const QSettings& store) {
  const QString stored = store.value(DesktopSettings::folder_name_field_key).toString().trimmed();
  // The name is tried before the number. QVariant turns a stored integer into text too, so 1 and
  // "1" take the same path through toInt.
  if (auto member = controller::enum_from_name<controller::FolderNameField>(stored.toStdString())) return *member;
  bool is_number = false;
  const int number = stored.toInt(&is_number);
  if (is_number) {
    if (auto member = controller::enum_from_value<controller::FolderNameField>(number)) return *member;
  }
  return controller::FolderNameField::name;
}

template <typename E>
QString member_name(E member) {
  // The length is passed along with the data, so the conversion does not depend on a terminating
  // null.
  const auto name = controller::enum_name(member);
  return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

}  // namespace

DesktopSettings DesktopSettings::load() {
  const QSettings store;
  DesktopSettings out;
  out.username = store.value(username_key, out.username).toString();
  out.open_previous = store.value(open_previous_key, out.open_previous).toBool();
  out.move_assets = read_move_assets(store);
  out.folder_name_field = read_folder_name_field(store);
  out.rename_folder = store.value(rename_folder_key, out.rename_folder).toBool();
  out.delete_on_tree_exclude = store.value(delete_on_tree_exclude_key, out.delete_on_tree_exclude).toBool();
  out.indent_metadata_object = store.value(indent_metadata_key, out.indent_metadata_object).toBool();
  out.show_inherited_metadata = store.value(show_inherited_key, out.show_inherited_metadata).toBool();
  out.terminal = store.value(terminal_key, out.terminal).toString();
  out.python = store.value(python_key, out.python).toString();
  out.warm = store.value(warm_key, out.warm).toBool();
  out.keep_going = store.value(keep_going_key, out.keep_going).toBool();
  out.keep_logs = store.value(keep_logs_key, out.keep_logs).toBool();
  out.last_root = store.value(last_root_key).toString();
  out.recent_roots = store.value(recent_roots_key).toStringList();
  out.folder_order = store.value(folder_order_key, out.folder_order).toBool();
  return out;
}

void DesktopSettings::save_preferences() const {
  QSettings store;
  store.setValue(username_key, username);
  store.setValue(open_previous_key, open_previous);
  // An absent choice is written as the false_ member, so after the first save the key exists and
  // load no longer reports it as absent.
  store.setValue(move_assets_key, member_name(move_assets.value_or(controller::MoveAssetFile::false_)));
  store.setValue(folder_name_field_key, member_name(folder_name_field));
  store.setValue(rename_folder_key, rename_folder);
  store.setValue(delete_on_tree_exclude_key, delete_on_tree_exclude);
  store.setValue(indent_metadata_key, indent_metadata_object);
  store.setValue(show_inherited_key, show_inherited_metadata);
  store.setValue(terminal_key, terminal);
  store.setValue(python_key, python);
  store.setValue(warm_key, warm);
}

// Writes its two keys alone, so a run can store its choices without overwriting preferences with
// the values this object happens to hold.
void DesktopSettings::save_run_choices() const {
  QSettings store;
  store.setValue(keep_going_key, keep_going);
  store.setValue(keep_logs_key, keep_logs);
}

void DesktopSettings::save_last_root(const QString& root) {
  QSettings store;
  store.setValue(last_root_key, root);
  // An empty root clears what the next start opens but leaves the recent list as it was.
  if (root.isEmpty()) return;
  QStringList recent = store.value(recent_roots_key).toStringList();
  // Removing before prepending keeps each root once: with a, b, c stored, opening c gives c, a, b.
  // An eleventh root pushes out the oldest.
  recent.removeAll(root);
  recent.prepend(root);
  while (recent.size() > max_recent_roots) recent.removeLast();
  store.setValue(recent_roots_key, recent);
}

void DesktopSettings::save_folder_order(bool folder_order) { QSettings().setValue(folder_order_key, folder_order); }

// The digest covers the exact text, so the same folder spelled differently, say with a trailing
// slash, has a group of its own.
QString ProjectMemory::group_of(const QString& root) {
  // Roots hold "/", which QSettings takes for groups: a digest names it.
  const QByteArray digest = QCryptographicHash::hash(root.toUtf8(), QCryptographicHash::Sha1).toHex();
  return group + QLatin1Char('/') + QString::fromLatin1(digest);
}

ProjectMemory ProjectMemory::load(const QString& root) {
  QSettings store;
  store.beginGroup(group_of(root));
  ProjectMemory out;
  // The group name is only a digest, so the root stored inside must equal the one asked for before
  // anything else is believed; otherwise the defaults are returned.
  if (store.value(QStringLiteral("root")).toString() != root) return out;
  out.remembered = true;
  const QString preview = store.value(QStringLiteral("preview")).toString();
  out.preview = controller::enum_from_name<controller::ContainerFields>(preview.toStdString());
  out.zoom = store.value(QStringLiteral("zoom"), out.zoom).toDouble();
  if (!(out.zoom > 0)) out.zoom = 1.0;
  out.collapsed = store.value(QStringLiteral("collapsed")).toStringList();
  out.tab = store.value(QStringLiteral("tab"), out.tab).toInt();
  // Groups nest, so from here keys are relative to the splitters group; the project's other values
  // have to be read before this.
  store.beginGroup(QStringLiteral("splitters"));
  for (const QString& key : store.childKeys()) {
    // Undoes the replacement made by save: "view|main" becomes "view/main" again. With the slash
    // kept, the key would be a subgroup and childKeys would not list it.
    out.splitters[QString(key).replace(QLatin1Char('|'), QLatin1Char('/'))] = store.value(key).toList();
  }
  return out;
}

void ProjectMemory::save(const QString& root) const {
  QSettings store;
  // Clearing the group first drops splitter entries that are no longer in the map, which writing
  // alone would leave behind.
  store.remove(group_of(root));
  store.beginGroup(group_of(root));
  store.setValue(QStringLiteral("root"), root);
  store.setValue(QStringLiteral("preview"), preview ? member_name(*preview) : QString());
  store.setValue(QStringLiteral("zoom"), zoom);
  store.setValue(QStringLiteral("collapsed"), collapsed);
  store.setValue(QStringLiteral("tab"), tab);
  store.beginGroup(QStringLiteral("splitters"));
  for (auto it = splitters.begin(); it != splitters.end(); ++it) {
    store.setValue(QString(it.key()).replace(QLatin1Char('/'), QLatin1Char('|')), it.value());
  }
}

controller::RenameChoice DesktopSettings::rename_choice(bool ticked) const {
  if (!ticked) return false;
  return folder_name_field;
}

}  // namespace dorv::desktop
