#include "desktop/settings/settings_widget.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTabWidget>
#include <QVBoxLayout>

#include "desktop/lib/shell_enums.hpp"
#include "desktop/components/selectors/file_selector_widget.hpp"
#include "desktop/lib/settings_values.hpp"

namespace dorv::desktop {

namespace {

using controller::FolderNameField;
using controller::MoveAssetFile;

const QString kUsername = QStringLiteral("username");
const QString kOpenPrevious = QStringLiteral("project/open_previous");
const QString kMoveAssets = QStringLiteral("project/move_assets");
const QString kFolderNameField = QStringLiteral("project/folder_name_field");
const QString kRenameFolder = QStringLiteral("project/rename_folder");
const QString kDeleteOnExclude = QStringLiteral("project/delete_on_tree_exclude");
const QString kIndentMetadata = QStringLiteral("project/indent_metadata_object");
const QString kShowInherited = QStringLiteral("project/show_inherited_metadata");
const QString kTerminal = QStringLiteral("analysis/executables/terminal");
const QString kPython = QStringLiteral("analysis/executables/python");
const QString kWarm = QStringLiteral("analysis/warm");

const QStringList kCheckBoxes = {kOpenPrevious, kRenameFolder, kDeleteOnExclude, kIndentMetadata, kShowInherited};

QString text_of(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<int>(text.size())); }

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

template <typename Text>
QComboBox* enum_combo() {
  auto* combo = new QComboBox;
  for (const auto& entry : controller::enum_entries<Text>()) combo->addItem(text_of(entry.value));
  return combo;
}

QString stored_path(const QSettings& settings, const QString& key) { return settings.value(key, QString()).toString(); }

}  // namespace

SettingsWidget::SettingsWidget(QWidget* parent) : FormWidget(parent) {
  QSettings settings;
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
  // Absolute paths need no root; the stored root is given all the same.
  std::optional<QString> root;
  if (settings.contains(QStringLiteral("root"))) root = settings.value(QStringLiteral("root")).toString();
  for (const auto& [key, label] : {std::pair{kTerminal, QStringLiteral("Terminal path")},
                                   std::pair{kPython, QStringLiteral("Python path")}}) {
    auto* selector = new FileSelectorWidget(std::nullopt, root, controller::PathType::absolute, false);
    analysis->addRow(label, selector);
    addCtrl(key, selector);
  }
  addCtrl(kWarm, add_check_row(analysis, QStringLiteral("Start scripts from a warm interpreter")));

  core::Json stored = core::Json::object();
  stored[kUsername.toStdString()] = settings.value(kUsername, QString()).toString().toStdString();
  stored[kOpenPrevious.toStdString()] = settings.value(kOpenPrevious, true).toBool();
  stored[kMoveAssets.toStdString()] = stored_name(read_move_assets(settings)).toStdString();
  stored[kFolderNameField.toStdString()] = stored_name(read_folder_name_field(settings)).toStdString();
  stored[kRenameFolder.toStdString()] = settings.value(kRenameFolder, true).toBool();
  stored[kDeleteOnExclude.toStdString()] = settings.value(kDeleteOnExclude, false).toBool();
  stored[kIndentMetadata.toStdString()] = settings.value(kIndentMetadata, true).toBool();
  stored[kShowInherited.toStdString()] = settings.value(kShowInherited, false).toBool();
  stored[kTerminal.toStdString()] = stored_path(settings, kTerminal).toStdString();
  stored[kPython.toStdString()] = stored_path(settings, kPython).toStdString();
  stored[kWarm.toStdString()] = settings.value(kWarm, false).toBool();
  setValue(stored);
}

core::Json SettingsWidget::value() const {
  core::Json out = core::Json::object();
  out[kUsername.toStdString()] = ctrl<QLineEdit>(kUsername)->text().trimmed().toStdString();
  out[kOpenPrevious.toStdString()] = ctrl<QCheckBox>(kOpenPrevious)->isChecked();
  const auto move = controller::enum_by_value<MoveAssetFile>(ctrl<QComboBox>(kMoveAssets)->currentIndex());
  out[kMoveAssets.toStdString()] = controller::enum_name(move);
  const auto folder = controller::enum_by_value<FolderNameField>(ctrl<QComboBox>(kFolderNameField)->currentIndex());
  out[kFolderNameField.toStdString()] = controller::enum_name(folder);
  for (const QString& key : kCheckBoxes.mid(1)) out[key.toStdString()] = ctrl<QCheckBox>(key)->isChecked();
  for (const QString& key : {kTerminal, kPython}) {
    out[key.toStdString()] = ctrl<FileSelectorWidget>(key)->value().trimmed().toStdString();
  }
  out[kWarm.toStdString()] = ctrl<QCheckBox>(kWarm)->isChecked();
  return out;
}

void SettingsWidget::setValue(const core::Json& value) {
  auto text = [&](const QString& key) {
    const auto found = value.find(key.toStdString());
    return found != value.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
  };
  if (value.contains(kUsername.toStdString())) ctrl<QLineEdit>(kUsername)->setText(text(kUsername));
  for (const QString& key : kCheckBoxes + QStringList{kWarm}) {
    const auto found = value.find(key.toStdString());
    if (found != value.end() && found->is_boolean()) ctrl<QCheckBox>(key)->setChecked(found->get<bool>());
  }
  if (auto move = controller::enum_from_name<MoveAssetFile>(text(kMoveAssets).toStdString())) {
    ctrl<QComboBox>(kMoveAssets)->setCurrentIndex(controller::enum_value(*move));
  }
  if (auto folder = controller::enum_from_name<FolderNameField>(text(kFolderNameField).toStdString())) {
    ctrl<QComboBox>(kFolderNameField)->setCurrentIndex(controller::enum_value(*folder));
  }
  for (const QString& key : {kTerminal, kPython}) {
    if (value.contains(key.toStdString())) ctrl<FileSelectorWidget>(key)->setValue(text(key));
  }
}

}  // namespace dorv::desktop
