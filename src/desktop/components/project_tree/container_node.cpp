#include "desktop/components/project_tree/container_node.hpp"

#include <QAction>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include "desktop/components/project_tree/node_texts.hpp"
#include "desktop/components/run/status_badge.hpp"
#include "desktop/lib/css_class.hpp"
#include "desktop/lib/desktop_settings.hpp"
#include "desktop/lib/icons.hpp"
#include "desktop/lib/plain_text.hpp"

namespace dorv::desktop {

namespace {

QPushButton* icon_button(const QString& name, QWidget* parent) {
  auto* button = new QPushButton(parent);
  button->setIcon(icon(name));
  button->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  return button;
}

}  // namespace

ContainerNode::ContainerNode(std::shared_ptr<controller::Container> container, const QString& root_path,
                             QWidget* parent)
    : ProjectTreeNode(parent), container_(std::move(container)), root_path_(root_path) {
  setFrameShape(QFrame::Box);
  setCssClass(this, QStringLiteral("container"));
  setAcceptDrops(true);

  auto* layout = new QVBoxLayout(this);
  name_label_ = plain_label(QString(), this);
  setCssClass(name_label_, QStringLiteral("lbl-container-name"));
  layout->addWidget(name_label_, 0, Qt::AlignHCenter);

  preview_stack_ = new QStackedWidget(this);
  preview_stack_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
  type_label_ = plain_label();
  tags_label_ = plain_label();
  description_label_ = plain_label();
  description_label_->setWordWrap(true);
  // Under the name however much room the stack gets.
  description_label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  preview_stack_->addWidget(new QFrame);
  preview_stack_->addWidget(type_label_);
  preview_stack_->addWidget(tags_label_);
  preview_stack_->addWidget(description_label_);
  // The lists are built when first previewed: a large tree shows one page
  // per node, and building all of them would take most of its drawing time.
  for (int i = 0; i < lazy_pages; ++i) preview_stack_->addWidget(new QFrame);
  list_assets();
  layout->addWidget(preview_stack_, 0, Qt::AlignHCenter);
  layout->addStretch();

  auto* buttons = new QHBoxLayout;
  auto* add = icon_button(QStringLiteral("plus-circle"), this);
  auto* add_asset_button = icon_button(QStringLiteral("file-plus"), this);
  add_asset_button->setObjectName(QStringLiteral("add_asset"));
  auto* edit = icon_button(QStringLiteral("pen"), this);
  auto* scripts = icon_button(QStringLiteral("code"), this);
  add->setToolTip(QStringLiteral("Add Child"));
  add_asset_button->setToolTip(QStringLiteral("Add Asset..."));
  edit->setToolTip(QStringLiteral("Edit Properties"));
  scripts->setToolTip(QStringLiteral("Edit Scripts"));
  visibility_stack_ = new QStackedWidget(this);
  visibility_stack_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
  auto* hide = icon_button(QStringLiteral("eye"), visibility_stack_);
  auto* show = icon_button(QStringLiteral("eye-slash"), visibility_stack_);
  hide->setToolTip(QStringLiteral("Collapse"));
  show->setToolTip(QStringLiteral("Expand"));
  visibility_stack_->addWidget(hide);
  visibility_stack_->addWidget(show);
  for (QWidget* button :
       {static_cast<QWidget*>(add), static_cast<QWidget*>(add_asset_button), static_cast<QWidget*>(edit),
        static_cast<QWidget*>(scripts), static_cast<QWidget*>(visibility_stack_)})
    buttons->addWidget(button);
  layout->addLayout(buttons);
  layout->setAlignment(buttons, Qt::AlignHCenter);

  connect(add, &QPushButton::clicked, this, [this] { add_child(); });
  connect(add_asset_button, &QPushButton::clicked, this, [this] { add_asset(); });
  connect(edit, &QPushButton::clicked, this, [this] { open_editor(); });
  connect(scripts, &QPushButton::clicked, this, [this] { edit_scripts(); });
  connect(hide, &QPushButton::clicked, this, [this] { set_visible(false); });
  connect(show, &QPushButton::clicked, this, [this] { set_visible(true); });

  const std::pair<QString, std::function<void()>> menu[] = {
      {QStringLiteral("Edit Properties"), [this] { open_editor(); }},
      {QStringLiteral("Edit Scripts"), [this] { edit_scripts(); }},
      {QStringLiteral("Add Asset..."), [this] { add_asset(); }},
      {QStringLiteral("New Note..."), [this] { new_note(); }},
      {QStringLiteral("Duplicate Tree"), [this] { duplicate_tree(); }},
      {QStringLiteral("Exclude Tree"), [this] { exclude_tree(); }},
      {QStringLiteral("Open Folder"), [this] { open_file(id()); }},
  };
  for (const auto& [text, run] : menu) {
    auto* action = new QAction(text, this);
    connect(action, &QAction::triggered, this, run);
    addAction(action);
  }
  badge_ = add_run_status(this, id());

  update_texts();
  show_preview();
}

QString ContainerNode::id() const { return QString::fromStdString(container_->id()); }

// Reacts to "preview_set" alone. A `kind` that is missing or not a string leaves `preview` empty,
// which is passed on as no chosen kind.
void ContainerNode::on_event(const TreeEvent& event) {
  if (event.name != QStringLiteral("preview_set")) return;
  const auto kind = event.data.value("kind", core::Json(nullptr));
  std::optional<controller::ContainerFields> preview;
  if (kind.is_string()) preview = controller::enum_from_name<controller::ContainerFields>(kind.get<std::string>());
  set_preview(preview);
}

void ContainerNode::setExpandedLook(bool expanded) { visibility_stack_->setCurrentIndex(expanded ? 0 : 1); }

void ContainerNode::set_preview(std::optional<controller::ContainerFields> preview) {
  preview_ = preview;
  show_preview();
}

// Asks for the change without making it: the buttons keep their look until setExpandedLook is
// called.
void ContainerNode::set_visible(bool visible) {
  NodeEvent event{id(), QStringLiteral("set_visibility"), core::Json::object(), nullptr};
  event.data["visible"] = visible;
  emit_event(std::move(event));
}

void ContainerNode::show_preview() {
  const int current = stacked_preview_index(preview_);
  build_page(current);
  preview_stack_->setCurrentIndex(current);
  const int assets = stacked_preview_index(controller::ContainerFields::assets);
  for (int i = 0; i < preview_stack_->count(); ++i) {
    QWidget* page = preview_stack_->widget(i);
    auto* scroll = qobject_cast<QScrollArea*>(page);
    if (i != current) {
      // Ignored pages add nothing to the stack's size hint.
      page->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
      if (scroll != nullptr) scroll->setMinimumSize(0, 0);
      continue;
    }
    // A wrapped text keeps its height for its width, and the stack may grow
    // to it: otherwise the layout gives it the height of a wider guess and
    // its lines are cut.
    const auto* label = qobject_cast<QLabel*>(page);
    const bool wraps = label != nullptr && label->wordWrap();
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(wraps);
    page->setSizePolicy(policy);
    preview_stack_->setSizePolicy(QSizePolicy::Maximum, wraps ? QSizePolicy::Preferred : QSizePolicy::Maximum);
    if (i == assets && scroll != nullptr && scroll->widget() != nullptr) {
      const auto labels = scroll->widget()->findChildren<QLabel*>();
      if (!labels.isEmpty()) {
        const int rows = std::clamp(static_cast<int>(labels.size()), 2, 10);
        scroll->setMinimumHeight(rows * labels.first()->sizeHint().height());
        scroll->setMinimumWidth(scroll->widget()->sizeHint().width() + 20);
      }
    }
  }
  preview_stack_->adjustSize();
  // In the tree the layout places the box (and measures it again when its
  // content changes); taking the size hint here would draw it at another size
  // until the next layout.
  if (isWindow()) {
    adjustSize();
  } else {
    updateGeometry();
  }
  update();
}

void ContainerNode::update_texts() {
  name_label_->setText(display_name(*container_));
  type_label_->setText(type_text(*container_));
  tags_label_->setText(tags_text(*container_));
  description_label_->setText(description_text(*container_));
}

// Inserting first pushes the old page to index + 1, and removing it moves the later pages back, so
// every other index stays the same. removeWidget does not delete the widget, hence deleteLater.
// The stack's current page may change on the way; both paths that lead here set it again in
// show_preview.
void ContainerNode::replace_page(int index, QWidget* page) {
  QWidget* old = preview_stack_->widget(index);
  preview_stack_->insertWidget(index, page);
  preview_stack_->removeWidget(old);
  old->deleteLater();
}

// `children` matters only when the id stays the same and the Container is re-read in place. For a
// new id, a new object is made with the old one's children_loaded() state instead.
void ContainerNode::reload(const std::optional<QString>& new_id, bool children) {
  if (new_id && *new_id != id()) {
    // A renamed folder is another Container object; the tree re-initialises
    // after a rename and links it to its parent again then.
    container_ = std::make_shared<controller::Container>(new_id->toStdString(), container_->children_loaded());
  } else {
    container_->reload(children);
  }
  refill();
}

// Returns false and changes nothing while a dialog anywhere below this node is visible, so the
// caller has to try again later. Hidden dialogs do not count.
bool ContainerNode::rebind(const std::shared_ptr<controller::Container>& container) {
  for (const QDialog* dialog : findChildren<QDialog*>()) {
    if (dialog->isVisible()) return false;
  }
  container_ = container;
  refill();
  return true;
}

void ContainerNode::setRunStatus(RunStatus* store) {
  if (badge_ != nullptr) badge_->setStore(store);
}

// Brings the node in line with container_ after its content or the object itself has changed.
// show_preview comes last, since it builds the visible page anew from the fresh data.
void ContainerNode::refill() {
  if (badge_ != nullptr) badge_->setContainerId(id());
  update_texts();
  list_assets();
  const int first = stacked_preview_index(controller::ContainerFields::metadata);
  for (int i = 0; i < lazy_pages; ++i) {
    // Only built pages need a blank frame put back; the others still hold theirs. Clearing built_
    // makes build_page read the Container again the next time the page is shown.
    if (built_[i]) replace_page(first + i, new QFrame);
    built_[i] = false;
  }
  show_preview();
}

// Starts every asset again with a default AssetState, so whatever state was kept before a refill
// is lost, and ids that are gone drop out.
void ContainerNode::list_assets() {
  asset_states_.clear();
  for (const auto& asset : container_->assets) asset_states_[QString::fromStdString(asset->id())] = AssetState{};
}

// Does nothing for the pages filled at construction or a page already built. With metadata at
// index 4, index 5 gives page 1 and calls assets_page, while index 2 gives -2 and returns. The
// builders must stand in the same order as the stack's pages.
void ContainerNode::build_page(int index) {
  const int first = stacked_preview_index(controller::ContainerFields::metadata);
  const int page = index - first;
  if (page < 0 || page >= lazy_pages || built_[page]) return;
  built_[page] = true;
  QWidget* (ContainerNode::*const builders[lazy_pages])() = {&ContainerNode::metadata_page, &ContainerNode::assets_page,
                                                             &ContainerNode::scripts_page, &ContainerNode::notes_page};
  replace_page(index, (this->*builders[page])());
}

void ContainerNode::emit_event(NodeEvent event) {
  // A handler may open a dialog or a message box: the node stays meanwhile.
  Busy busy(*this);
  emit nodeEvent(event);
}

void ContainerNode::contextMenuEvent(QContextMenuEvent* event) {
  // The menu's actions are the node's. The menu is owned by no widget: the
  // one Qt makes for a widget's actions is its child, and a node deleted
  // while the menu ran would take that stack object with it. Busy, the node
  // is not deleted meanwhile; the chosen action runs on it within the loop.
  Busy busy(*this);
  QMenu menu;
  menu.addActions(actions());
  menu.exec(event->globalPos());
  event->accept();
}

// Qt sends the later move and drop events only to a widget that accepted the enter event, so drags
// without URLs end here.
void ContainerNode::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void ContainerNode::dragMoveEvent(QDragMoveEvent* event) {
  if (event->mimeData()->hasUrls()) {
    // While hovering, the drag is always shown as a copy; whether the file is moved is decided in
    // dropEvent.
    event->setDropAction(Qt::CopyAction);
    event->accept();
  } else {
    event->ignore();
  }
}

void ContainerNode::dropEvent(QDropEvent* event) {
  if (!event->mimeData()->hasUrls()) {
    event->ignore();
    return;
  }
  // A drop moves the file unless the preferences say otherwise.
  const auto move = DesktopSettings::load().move_assets.value_or(controller::MoveAssetFile::move);
  event->setDropAction(move == controller::MoveAssetFile::move ? Qt::MoveAction : Qt::CopyAction);
  event->accept();
  QStringList files;
  for (const QUrl& url : event->mimeData()->urls()) {
    // URLs that are not local files are skipped, so a drop of web links alone reaches add_assets
    // with an empty list.
    if (url.isLocalFile()) files << url.toLocalFile();
  }
  add_assets(files, move);
}

}  // namespace dorv::desktop
