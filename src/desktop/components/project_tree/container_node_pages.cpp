// The metadata, Assets, Scripts and Notes pages of a Container node's preview.
#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "analysis/provenance.hpp"
#include "controller/metadata_text.hpp"
#include "controller/paths.hpp"
#include "desktop/components/project_tree/container_node.hpp"
#include "desktop/components/project_tree/node_texts.hpp"
#include "desktop/lib/click_handler.hpp"
#include "desktop/lib/css_class.hpp"
#include "desktop/lib/desktop_settings.hpp"
#include "desktop/lib/icons.hpp"
#include "desktop/lib/lazy_tooltip.hpp"
#include "desktop/lib/plain_text.hpp"

namespace dorv::desktop {

namespace {

// Returned without a parent, so whoever shows the page has to adopt the label.
QLabel* none_label() {
  auto* label = plain_label(empty_text);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

// The hand cursor is just the look of a link; each caller attaches its own ClickHandler for the
// behaviour.
QLabel* link_label(const QString& text) {
  auto* label = plain_label(text);
  label->setCursor(Qt::PointingHandCursor);
  return label;
}

}  // namespace

// The setting for inherited metadata is read at each build, so a page already made keeps the rows
// it was built with.
QWidget* ContainerNode::metadata_page() {
  const bool inherited = DesktopSettings::load().show_inherited_metadata;
  const auto rows = shown_metadata(*container_, inherited);
  if (rows.empty()) return none_label();
  auto* page = new QFrame;
  auto* grid = new QGridLayout(page);
  grid->setContentsMargins(0, 0, 0, 0);
  int row = 0;
  for (const auto& entry : rows) {
    auto* key = plain_label(metadata_key_text(entry));
    setCssClass(key, QStringLiteral("bold"));
    key->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    key->setToolTip(plain_tooltip(metadata_tooltip(entry)));
    auto* value = plain_label(QString::fromStdString(controller::metadata_object_to_str(entry.value, 20)));
    value->setWordWrap(true);
    // Top alignment keeps the key level with the first line of a value that wraps over several
    // lines.
    grid->addWidget(key, row, 0, Qt::AlignTop);
    grid->addWidget(value, row, 1, Qt::AlignTop);
    ++row;
  }
  return page;
}

QWidget* ContainerNode::assets_page() {
  if (container_->assets.empty()) return none_label();
  // Sorting works on a copy of the list, so the Container keeps its own order of assets.
  auto assets = container_->assets;
  // Names are compared in lower case, and the stable sort leaves names that differ in case alone,
  // such as "Plot" and "plot", in the Container's order.
  std::stable_sort(assets.begin(), assets.end(), [](const auto& a, const auto& b) {
    return asset_display_name(*a).toLower() < asset_display_name(*b).toLower();
  });
  auto* scroll = new QScrollArea;
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* list = new QFrame;
  auto* layout = new QVBoxLayout(list);
  layout->setContentsMargins(0, 0, 0, 0);
  for (const auto& asset : assets) {
    auto* label = link_label(asset_display_name(*asset));
    label->setAlignment(Qt::AlignCenter);
    auto* clicks = new ClickHandler(label);
    // The handlers capture the asset by value, because the sorted list they are filled from ends
    // with this method.
    clicks->on_click([this, asset](QMouseEvent& event, QWidget*) { asset_clicked(event, asset); });
    clicks->on_dbl_click([this, asset](QMouseEvent&, QWidget*) { open_asset(asset); });
    // How it was made, read when the tooltip shows: "Made by summarise_day.py on 4 June 2026 from 1 file; current".
    set_lazy_tooltip(label, [folder = asset->id()] {
      // Without a provenance line the tooltip text is empty.
      const auto line = analysis::asset_provenance_line(folder);
      return line ? QString::fromStdString(*line) : QString();
    });
    layout->addWidget(label);
    // Keeps the label under the asset's id, so that a selection mark can be put on it later; an id
    // without an entry gets one here.
    asset_states_[QString::fromStdString(asset->id())].widget = label;
  }
  // The scroll area takes ownership of the list here, and needs the list's layout to be installed
  // before this call.
  scroll->setWidget(list);
  return scroll;
}

QWidget* ContainerNode::scripts_page() {
  // A value that is not an array counts as having no scripts. The placeholder takes the double
  // click itself, so edit_scripts() can be reached from an empty page too.
  if (!container_->scripts.is_array() || container_->scripts.empty()) {
    auto* label = none_label();
    label->setCursor(Qt::PointingHandCursor);
    (new ClickHandler(label))->on_dbl_click([this](QMouseEvent&, QWidget*) { edit_scripts(); });
    return label;
  }
  const QString root = root_path_;
  auto* page = new QFrame;
  auto* grid = new QGridLayout(page);
  grid->setContentsMargins(0, 0, 0, 0);
  int row = 0;
  for (const auto& association : sorted_scripts(container_->scripts)) {
    // An association without a "script" key yields an empty name instead of an exception.
    const QString script = json_text(association.value("script", core::Json("")));
    auto* name = link_label(QString::fromStdString(controller::file_name(script.toStdString())));
    auto* clicks = new ClickHandler(name);
    clicks->on_dbl_click([this](QMouseEvent&, QWidget*) { edit_scripts(); });
    // Both calls run on each click, the autorun one first, and both receive the same event. The
    // script and root are captured by value and stay as they were when the page was built.
    clicks->on_click([this, script, root](QMouseEvent& event, QWidget*) {
      toggleAutorun(event, script, root);
      openScript(event, script, root);
    });
    // Each row gets this label, but just the scripts that run automatically get an icon in it.
    auto* running = new QLabel;
    running->setObjectName(QStringLiteral("running"));
    if (runs_automatically(association)) running->setPixmap(icon(QStringLiteral("running")).pixmap(16, 16));
    grid->addWidget(name, row, 0);
    grid->addWidget(plain_label(priority_text(association)), row, 1);
    grid->addWidget(running, row, 2);
    ++row;
  }
  return page;
}

QWidget* ContainerNode::notes_page() {
  if (container_->notes.empty()) return none_label();
  auto* page = new QFrame;
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  // Notes appear in the Container's own order, without the sorting that assets get.
  for (const auto& note : container_->notes) {
    auto* label = link_label(QString::fromStdString(note.title()));
    (new ClickHandler(label))->on_dbl_click([this, note](QMouseEvent&, QWidget*) { open_note(note); });
    layout->addWidget(label);
  }
  return page;
}

}  // namespace dorv::desktop
