/*
 * Shows the preferences on three tabs and carries them between the controls, a DesktopSettings and
 * a JSON object. The constructor registers each control under its preference key, and the other
 * methods look it up by that key and by its widget type. A new preference therefore needs a row in
 * the constructor and a place in both pairs of methods: preferences() with setPreferences(), and
 * value() with setValue(). Submitting is left to the caller, which takes preferences() and saves
 * it.
 */
#include "desktop/settings/settings_widget.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

#include "desktop/components/selectors/file_selector_widget.hpp"
#include "desktop/lib/shell_enums.hpp"

namespace dorv::desktop {

namespace {

using controller::FolderNameField;
using controller::MoveAssetFile;
using S = DesktopSettings;

// These keys serve twice: as the names under which controls are registered and as the member names
// of the JSON form value.
const QString kUsername = S::username_key;
const QString kOpenPrevious = S::open_previous_key;
const QString kMoveAssets = S::move_assets_key;
const QString kFolderNameField = S::folder_name_field_key;
const QString kRenameFolder = S::rename_folder_key;
const QString kDeleteOnExclude = S::delete_on_tree_exclude_key;
const QString kIndentMetadata = S::indent_metadata_key;
const QString kShowInherited = S::show_inherited_key;
const QString kTerminal = S::terminal_key;
const QString kPython = S::python_key;
const QString kWarm = S::warm_key;

// Must stay below the keys, which are initialised in the order written. kOpenPrevious must stay
// first, because value() writes it separately and skips it with mid(1). kWarm is left out, as
// value() writes it after the paths.
const QStringList kCheckBoxes = {kOpenPrevious, kRenameFolder, kDeleteOnExclude, kIndentMetadata, kShowInherited};

QString text_of(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<int>(text.size())); }

// Hands the new tab's layout back through `form`; the page owns that layout and the tab widget
// owns the page.
QWidget* form_tab(QTabWidget* tabs, const QString& title, QFormLayout*& form) {
  auto* page = new QWidget;
  form = new QFormLayout(page);
  form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  tabs->addTab(page, title);
  return page;
}

// A check box on the left, its label on the right.
QCheckBox* add_check_row(QFormLayout* form, const QString& label) {
  auto* box = new QCheckBox;
  form->addRow(box, new QLabel(label));
  return box;
}

// Items follow the order of the `Text` table, and their index is later used as the value of the
// matching controller enumeration. Both must keep the same order: for the move choice, index 0 is
// "Do not move Asset file", 1 is "Move Asset file" and 2 is "Copy Asset file".
template <typename Text>
QComboBox* enum_combo() {
  auto* combo = new QComboBox;
  for (const auto& entry : controller::enum_entries<Text>()) combo->addItem(text_of(entry.value));
  return combo;
}

}  // namespace

// Each control must be registered with the same widget type that the ctrl<...>() calls ask for.
SettingsWidget::SettingsWidget(const std::optional<QString>& root, QWidget* parent) : FormWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  auto* tabs = new QTabWidget;
  layout->addWidget(tabs);

  QFormLayout* general = nullptr;
  form_tab(tabs, QStringLiteral("General"), general);
  auto* username = new QLineEdit;
  general->addRow(QStringLiteral("Name"), username);
  addCtrl(kUsername, username);
  addCtrl(kOpenPrevious, add_check_row(general, QStringLiteral("Open previous project on start")));

  QFormLayout* project = nullptr;
  form_tab(tabs, QStringLiteral("Project"), project);
  auto* move_assets = enum_combo<MoveAssetFileText>();
  project->addRow(QString(), move_assets);
  addCtrl(kMoveAssets, move_assets);
  auto* folder_name = enum_combo<FolderNameFieldText>();
  project->addRow(QStringLiteral("Field to use as folder name"), folder_name);
  addCtrl(kFolderNameField, folder_name);
  addCtrl(kRenameFolder, add_check_row(project, QStringLiteral("Rename folder on name change")));
  addCtrl(kDeleteOnExclude, add_check_row(project, QStringLiteral("Delete directory and files when excluding tree")));
  addCtrl(kIndentMetadata, add_check_row(project, QStringLiteral("Format metadata objects")));
  addCtrl(kShowInherited, add_check_row(project, QStringLiteral("Show inherited metadata")));

  QFormLayout* analysis = nullptr;
  form_tab(tabs, QStringLiteral("Analysis"), analysis);
  // Absolute paths need no root; the open one is given all the same.
  for (const auto& [key, label] :
       {std::pair{kTerminal, QStringLiteral("Terminal path")}, std::pair{kPython, QStringLiteral("Python path")}}) {
    // Terminal and Python get the same kind of selector, and their values are read and set as
    // plain text.
    auto* selector = new FileSelectorWidget(std::nullopt, root, controller::PathType::absolute, false);
    analysis->addRow(label, selector);
    addCtrl(key, selector);
  }
  addCtrl(kWarm, add_check_row(analysis, QStringLiteral("Start scripts from a warm interpreter")));

  // Comes last because it looks up every control by key, so all of them must be registered by now.
  setPreferences(DesktopSettings::load());
}

// Starts from the stored settings and overwrites what the form shows, so a setting without a
// control here keeps its stored value when the result is saved.
DesktopSettings SettingsWidget::preferences() const {
  DesktopSettings out = DesktopSettings::load();
  // Surrounding blanks are dropped, so a name of blanks alone becomes empty; the two paths are
  // treated alike.
  out.username = ctrl<QLineEdit>(kUsername)->text().trimmed();
  out.open_previous = ctrl<QCheckBox>(kOpenPrevious)->isChecked();
  // The item index is the enumeration value, so index 1 gives the member whose value is 1.
  out.move_assets = controller::enum_by_value<MoveAssetFile>(ctrl<QComboBox>(kMoveAssets)->currentIndex());
  out.folder_name_field = controller::enum_by_value<FolderNameField>(ctrl<QComboBox>(kFolderNameField)->currentIndex());
  out.rename_folder = ctrl<QCheckBox>(kRenameFolder)->isChecked();
  out.delete_on_tree_exclude = ctrl<QCheckBox>(kDeleteOnExclude)->isChecked();
  out.indent_metadata_object = ctrl<QCheckBox>(kIndentMetadata)->isChecked();
  out.show_inherited_metadata = ctrl<QCheckBox>(kShowInherited)->isChecked();
  out.terminal = ctrl<FileSelectorWidget>(kTerminal)->value().trimmed();
  out.python = ctrl<FileSelectorWidget>(kPython)->value().trimmed();
  out.warm = ctrl<QCheckBox>(kWarm)->isChecked();
  return out;
}

// Fills every control and so replaces any edits not yet submitted.
void SettingsWidget::setPreferences(const DesktopSettings& settings) {
  ctrl<QLineEdit>(kUsername)->setText(settings.username);
  ctrl<QCheckBox>(kOpenPrevious)->setChecked(settings.open_previous);
  // An absent move choice is shown as `false_`; preferences() then returns that member, no longer
  // an absent value.
  ctrl<QComboBox>(kMoveAssets)
      ->setCurrentIndex(controller::enum_value(settings.move_assets.value_or(MoveAssetFile::false_)));
  ctrl<QComboBox>(kFolderNameField)->setCurrentIndex(controller::enum_value(settings.folder_name_field));
  ctrl<QCheckBox>(kRenameFolder)->setChecked(settings.rename_folder);
  ctrl<QCheckBox>(kDeleteOnExclude)->setChecked(settings.delete_on_tree_exclude);
  ctrl<QCheckBox>(kIndentMetadata)->setChecked(settings.indent_metadata_object);
  ctrl<QCheckBox>(kShowInherited)->setChecked(settings.show_inherited_metadata);
  ctrl<FileSelectorWidget>(kTerminal)->setValue(settings.terminal);
  ctrl<FileSelectorWidget>(kPython)->setValue(settings.python);
  ctrl<QCheckBox>(kWarm)->setChecked(settings.warm);
}

// Reads the controls alone, without the store. Enumerations go out by member name, not by index,
// which is the form setValue() takes back.
core::Json SettingsWidget::value() const {
  core::Json out = core::Json::object();
  out[kUsername.toStdString()] = ctrl<QLineEdit>(kUsername)->text().trimmed().toStdString();
  out[kOpenPrevious.toStdString()] = ctrl<QCheckBox>(kOpenPrevious)->isChecked();
  const auto move = controller::enum_by_value<MoveAssetFile>(ctrl<QComboBox>(kMoveAssets)->currentIndex());
  out[kMoveAssets.toStdString()] = controller::enum_name(move);
  const auto folder = controller::enum_by_value<FolderNameField>(ctrl<QComboBox>(kFolderNameField)->currentIndex());
  out[kFolderNameField.toStdString()] = controller::enum_name(folder);
  // mid(1) leaves out kOpenPrevious, already written above.
  for (const QString& key : kCheckBoxes.mid(1)) out[key.toStdString()] = ctrl<QCheckBox>(key)->isChecked();
  for (const QString& key : {kTerminal, kPython}) {
    out[key.toStdString()] = ctrl<FileSelectorWidget>(key)->value().trimmed().toStdString();
  }
  out[kWarm.toStdString()] = ctrl<QCheckBox>(kWarm)->isChecked();
  return out;
}

// Accepts a partial object: a key that is missing leaves its control as it is.
void SettingsWidget::setValue(const core::Json& value) {
  // Gives empty text for a missing key and for a value that is not a string, so callers that must
  // tell these apart check for the key first.
  auto text = [&](const QString& key) {
    const auto found = value.find(key.toStdString());
    return found != value.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
  };
  // A present key with a null value clears the name, while a missing key keeps it.
  if (value.contains(kUsername.toStdString())) ctrl<QLineEdit>(kUsername)->setText(text(kUsername));
  for (const QString& key : kCheckBoxes + QStringList{kWarm}) {
    const auto found = value.find(key.toStdString());
    // A value of another type, such as 1 or "true", leaves the box unchanged.
    if (found != value.end() && found->is_boolean()) ctrl<QCheckBox>(key)->setChecked(found->get<bool>());
  }
  // A missing or unknown name yields no member, so the current choice stays.
  if (auto move = controller::enum_from_name<MoveAssetFile>(text(kMoveAssets).toStdString())) {
    ctrl<QComboBox>(kMoveAssets)->setCurrentIndex(controller::enum_value(*move));
  }
  if (auto folder = controller::enum_from_name<FolderNameField>(text(kFolderNameField).toStdString())) {
    ctrl<QComboBox>(kFolderNameField)->setCurrentIndex(controller::enum_value(*folder));
  }
  // Paths follow the rule of the name: present but not a string clears the selector.
  for (const QString& key : {kTerminal, kPython}) {
    if (value.contains(key.toStdString())) ctrl<FileSelectorWidget>(key)->setValue(text(key));
  }
}

}  // namespace dorv::desktop
