/*
 * Builds a search form and turns what is typed and ticked into search criteria. The constructor
 * lays out the fields and radio rows and registers them under their names with the FormWidget
 * base. searchFields() is the one place that reads the controls; value() and searchValue() convert
 * its result, so a metadata error it throws comes out of them as well. setValue() fills the text
 * fields from a JSON map, and clear() also puts the radio rows back to their first buttons.
 */
#include "desktop/components/search/resource_search_widget.hpp"

#include <QButtonGroup>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "controller/enum_table.hpp"
#include "controller/values/json_error.hpp"
#include "controller/values/metadata_value.hpp"
#include "core/errors.hpp"
#include "core/json_error.hpp"
#include "desktop/lib/css_class.hpp"

namespace dorv::desktop {

using controller::MatchCriteria;
using core::Json;

namespace {

// Pasted text loses its formatting, as the box holds JSON source that is read back as plain text.
class MetadataBox : public QTextEdit {
 public:
  MetadataBox() { setAcceptRichText(false); }
  QSize sizeHint() const override { return {400, 150}; }
};

QLabel* label(const QString& text, const QString& css_class = QString()) {
  auto* widget = new QLabel(text);
  if (!css_class.isEmpty()) setCssClass(widget, css_class);
  return widget;
}

// An exclusive row of radio buttons, the first ticked, ids from 0.
QWidget* radio_row(QButtonGroup* group, const QStringList& texts) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  group->setExclusive(true);
  for (int id = 0; id < texts.size(); ++id) {
    auto* button = new QRadioButton(texts[id]);
    group->addButton(button, id);
    layout->addWidget(button);
  }
  layout->addStretch();
  // Needs at least one text: in an empty group button(0) is null.
  group->button(0)->setChecked(true);
  return row;
}

// The first button (id 0) is "Contains", the second "Equals".
MatchCriteria checked_how(const QButtonGroup* group) {
  // Any id but 1 counts as "Contains", also the -1 that Qt gives when no button is ticked.
  return group->checkedId() == 1 ? MatchCriteria::equals : MatchCriteria::contains;
}

// Strings come out without JSON quotes and null as an empty text; the rest is dumped, so 5 gives
// "5" and {"a":1} gives {"a":1}.
QString shown_text(const Json& value) {
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  if (value.is_null()) return {};
  return QString::fromStdString(value.dump());
}

}  // namespace

ResourceSearchWidget::ResourceSearchWidget(QWidget* parent) : FormWidget(parent) {
  auto* main = new QVBoxLayout(this);
  main->setContentsMargins(0, 0, 0, 0);
  auto* rows = new QFormLayout;
  name_ = new QLineEdit;
  type_ = new QLineEdit;
  // A plain word must equal the whole value; anything else is a pattern from
  // its start. Said where it is typed, since "Day" finds no "Day 1".
  name_->setPlaceholderText(QStringLiteral("The whole name, or a pattern: Day.*"));
  type_->setPlaceholderText(QStringLiteral("The whole type, or a pattern: site|day"));
  tags_ = new QLineEdit;
  metadata_ = new MetadataBox;
  tags_select_ = new QButtonGroup(this);
  metadata_select_ = new QButtonGroup(this);
  resource_filter_ = new QButtonGroup(this);
  QWidget* tags_row = radio_row(tags_select_, {QStringLiteral("Contains"), QStringLiteral("Equals")});
  QWidget* metadata_row = radio_row(metadata_select_, {QStringLiteral("Contains"), QStringLiteral("Equals")});
  QWidget* filter_row =
      radio_row(resource_filter_, {QStringLiteral("All"), QStringLiteral("Containers"), QStringLiteral("Assets")});
  rows->addRow(label(QStringLiteral("Name"), QStringLiteral("lbl-field")), name_);
  rows->addRow(label(QStringLiteral("Type"), QStringLiteral("lbl-field")), type_);
  rows->addRow(label(QStringLiteral("Tags"), QStringLiteral("lbl-field")), tags_);
  rows->addRow(label(QStringLiteral("where")), tags_row);
  rows->addRow(label(QStringLiteral("Metadata"), QStringLiteral("lbl-field")), metadata_);
  rows->addRow(label(QStringLiteral("where")), metadata_row);
  rows->addRow(label(QStringLiteral("Select"), QStringLiteral("bold")), filter_row);
  main->addLayout(rows);
  main->addSpacing(10);

  addCtrl(QStringLiteral("name"), name_);
  addCtrl(QStringLiteral("type"), type_);
  addCtrl(QStringLiteral("tags"), tags_);
  addCtrl(QStringLiteral("tags_select"), tags_row);
  addCtrl(QStringLiteral("metadata"), metadata_);
  addCtrl(QStringLiteral("metadata_select"), metadata_row);
  addCtrl(QStringLiteral("resource_filter"), filter_row);
}

// Name, type and metadata are trimmed first, so a field holding just spaces sets no criterion.
// Metadata text that cannot be parsed throws controller::JsonError, and no partly filled result is
// returned.
SearchFields ResourceSearchWidget::searchFields() const {
  SearchFields fields;
  const QString name = name_->text().trimmed();
  const QString type = type_->text().trimmed();
  if (!name.isEmpty()) fields.name = name.toStdString();
  if (!type.isEmpty()) fields.type = type.toStdString();

  const auto tags = controller::parse_tags(tags_->text().toStdString());
  // With no tags parsed there is no criterion at all, even with "Equals" ticked; the form does not
  // ask for resources without tags.
  if (!tags.empty()) fields.tags = SearchCriterion{Json(tags), checked_how(tags_select_)};

  const std::string text = metadata_->toPlainText().trimmed().toStdString();
  if (!text.empty()) {
    Json parsed;
    try {
      parsed = core::parse_json(text, "Metadata");
    } catch (const core::JsonParseError& error) {
      // This error alone carries a line and column, so it is caught apart from the general handler
      // below, which has just a message to pass on. Both end as the same JsonError type for the
      // caller.
      throw controller::JsonError("Metadata is not valid JSON: " +
                                  core::json_problem_at(error.problem(), error.line(), error.column()));
    } catch (const std::exception& error) {
      throw controller::JsonError(std::string("Metadata is not valid JSON: ") + error.what());
    }
    MatchCriteria how = checked_how(metadata_select_);
    // A JSON list is taken as keys to look for, without their values: ["site", "day"] with
    // "Contains" ticked becomes keys_contains, while {"site": 1} keeps plain contains.
    if (parsed.is_array())
      how = how == MatchCriteria::equals ? MatchCriteria::keys_equals : MatchCriteria::keys_contains;
    fields.metadata = SearchCriterion{std::move(parsed), how};
  }

  // Buttons "All", "Containers", "Assets".
  switch (resource_filter_->checkedId()) {
    case 1: fields.resource_filter = controller::Resource::container; break;
    case 2: fields.resource_filter = controller::Resource::asset; break;
    // "All" has id 0 and lands here, which leaves resource_filter unset.
    default: break;
  }
  return fields;
}

Json ResourceSearchWidget::value() const { return to_json(searchFields()); }

SearchFormValue ResourceSearchWidget::searchValue() const { return search_form_value(searchFields()); }

// The keys are looked up at the top level of the map. A missing key leaves its field as it is,
// whereas a null value empties it. The type check comes before any change, so a bad value leaves
// the form untouched.
void ResourceSearchWidget::setValue(const Json& value) {
  if (!value.is_object()) throw core::TypeError("Search values must be a JSON object.");
  if (value.contains("name")) name_->setText(shown_text(value["name"]));
  if (value.contains("type")) type_->setText(shown_text(value["type"]));
  if (value.contains("tags")) {
    const Json& tags = value["tags"];
    if (tags.is_array()) {
      // A list becomes one line of text: ["a", "b"] is shown as "a, b".
      QStringList pieces;
      for (const Json& tag : tags) pieces << shown_text(tag);
      tags_->setText(pieces.join(QStringLiteral(", ")));
    } else {
      tags_->setText(shown_text(tags));
    }
  }
  if (value.contains("metadata")) metadata_->setPlainText(shown_text(value["metadata"]));
}

void ResourceSearchWidget::clear() {
  FormWidget::clear();
  // The groups are exclusive, so ticking id 0 unticks the former choice and restores the state
  // radio_row() set up.
  for (QButtonGroup* group : {tags_select_, metadata_select_, resource_filter_}) group->button(0)->setChecked(true);
}

}  // namespace dorv::desktop
