/*
 * Shows a fixed help text as titled sections of name and explanation rows inside a scroll area.
 * The text is plain data from sections(); the constructor walks it twice, first to measure the
 * widest action name, then to build one widget per section with that width. The shared width is
 * what lines up the columns, since each section has a form layout of its own.
 */
#include "desktop/components/help/action_help_dialog.hpp"

#include <QFormLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStringList>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>
#include <vector>

#include "desktop/components/help/close_button.hpp"
#include "desktop/lib/css_class.hpp"

namespace dorv::desktop {

namespace {

// The steps are rendered as rich text, so a literal angle bracket that could start a tag must be
// written as an entity, as in "&gt;".
struct Action {
  QString name;
  QStringList how;  // steps, shown joined by " + "
};

struct Section {
  QString title;
  std::vector<Action> actions;
};

// The order of the lists is the order on screen. A new entry needs no other change, because both
// the width and the rows are derived from this data.
std::vector<Section> sections() {
  return {
      {QStringLiteral("Selecting Resources"),
       {{QStringLiteral("Select a single Contianer"), {QStringLiteral("Click")}},
        {QStringLiteral("Select a single Asset"), {QStringLiteral("Open Assets preview"), QStringLiteral("Click on Asset")}},
        {QStringLiteral("Add or remove a resource from selection"), {QStringLiteral("Ctrl"), QStringLiteral("Click")}},
        {QStringLiteral("Add multiple Assets to a Container"), {QStringLiteral("Drag & Drop Asset files on Container")}}}},
      {QStringLiteral("Search and Select"),
       {{QStringLiteral("Open Search and Select dialog"),
         {QStringLiteral("Click the <strong>&gt;</strong> button in the Project view.")}},
        {QStringLiteral("Filter by Name"),
         {QStringLiteral("String or regular expression to filter the <strong>name</strong> field.")}},
        {QStringLiteral("Filter by Type"),
         {QStringLiteral("String or regular expression to filter the <strong>type</strong> field.")}},
        {QStringLiteral("Filter by Tags"),
         {QStringLiteral("Comma separated list of tags to filter on. If <strong>where</strong> is <strong>Contains</strong> "
                         "a resource is selected if it contains all the given tags. If <strong>where</strong> is "
                         "<strong>Equals</strong> a resource is selected if it contains all the given tags and no "
                         "others.")}},
        {QStringLiteral("Filter by Metadata"),
         {QStringLiteral("Can be an dictionary of key-value pairs, or a list of keys. Keys can be keys or a "
                         "dot-separated key path. If a dictionary, both keys and values must match. If a list, the "
                         "values represent keys that should be matched, while values are ignored. If "
                         "<strong>where</strong> is <strong>Contains</strong>, the resource must contain all values "
                         "present. If <strong>where</strong> is <strong>Equals</strong>, the resource must match all "
                         "the conditions given, and have no additional properties.")}},
        {QStringLiteral("Select"), {QStringLiteral("Filters the results by resource type.")}},
        {QStringLiteral("Operation"),
         {QStringLiteral("Indicates how to modify the current selection with the matched resources. Select replaces "
                         "the current selection with the matched resources. Union adds the matched resource to the "
                         "current selection. Subtract deselects matched resources. Intersect keeps selected only "
                         "those resources that were in the selection and matched.")}}}},
      {QStringLiteral("Opening Resources"),
       {{QStringLiteral("Open an Asset or Script"), {QStringLiteral("Alt"), QStringLiteral("Click")}},
        {QStringLiteral("Open Container folder"), {QStringLiteral("Right click on Container > Open Folder")}}}},
  };
}

// Returns a widget without a parent; the caller must put it into a layout, which then gives it an
// owner.
QWidget* section_widget(const Section& section, int name_width) {
  auto* widget = new QWidget;
  auto* layout = new QVBoxLayout(widget);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* title = new QLabel(section.title);
  setCssClass(title, QStringLiteral("section-title"));
  title->setAlignment(Qt::AlignCenter);
  // Works on a copy of the label's own font, so the family and the weight stay and only the size
  // changes.
  QFont font = title->font();
  font.setPointSize(13);
  title->setFont(font);
  layout->addWidget(title);
  auto* form = new QFormLayout;
  // Lets the explanations take the full width left beside the names, which word wrapping needs to
  // keep the rows short.
  form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  for (const Action& action : section.actions) {
    auto* name = new QLabel(action.name);
    setCssClass(name, QStringLiteral("lbl-field"));
    // One name column for all sections, names at the top of their rows.
    name->setMinimumWidth(name_width);
    name->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The steps "Ctrl" and "Click" become "Ctrl + Click"; a single step is shown without a plus
    // sign.
    auto* how = new QLabel(action.how.join(QStringLiteral(" + ")));
    // Set explicitly so that the markup and entities are rendered in each row, rather than leaving
    // the label to guess from the text.
    how->setTextFormat(Qt::RichText);
    how->setWordWrap(true);
    form->addRow(name, how);
  }
  layout->addLayout(form);
  return widget;
}

}  // namespace

ActionHelpDialog::ActionHelpDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Dorv Desktop | Action Help"));
  setGeometry(200, 20, 800, 600);
  auto* layout = new QVBoxLayout(this);
  auto* heading = new QLabel(QStringLiteral("Action Help"));
  setCssClass(heading, QStringLiteral("chapter-title"));
  heading->setAlignment(Qt::AlignCenter);
  layout->addWidget(heading, 0, Qt::AlignTop);
  layout->addSpacing(10);
  auto* scroll = new QScrollArea;
  // The explanations wrap, so the content is meant to follow the window's width and scroll only
  // downwards.
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Without this the content would keep its own preferred size instead of following the scroll
  // area.
  scroll->setWidgetResizable(true);
  auto* content = new QWidget;
  auto* sections_layout = new QVBoxLayout(content);
  const std::vector<Section> all = sections();
  // Measures in a bold copy of the dialog's font, since the labels that will show the names do not
  // exist yet.
  QFont bold = font();
  bold.setBold(true);
  const QFontMetrics metrics(bold);
  // The maximum runs over all sections, not one at a time. If the widest name measures 240 pixels,
  // each name label gets at least 250 with the 10 spare pixels added below.
  int name_width = 0;
  for (const Section& section : all) {
    for (const Action& action : section.actions) name_width = std::max(name_width, metrics.horizontalAdvance(action.name));
  }
  for (const Section& section : all) {
    sections_layout->addWidget(section_widget(section, name_width + 10));
    sections_layout->addSpacing(15);
  }
  // Takes up spare height, so the sections stay together at the top when the window is taller than
  // they are.
  sections_layout->addStretch(1);
  scroll->setWidget(content);
  layout->addWidget(scroll, 1);
  add_close_button(this, layout);
}

}  // namespace dorv::desktop
