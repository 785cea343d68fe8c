/*
 * Runs a search over a project's resources and changes the selection by what matched.
 * search_and_select leads the way: search_pool picks the ids to consider, match_resources reads
 * them from disk and tests them, and apply_matches passes the result to the SelectionTarget. The
 * target is touched only after matching has finished, so an invalid expression leaves the
 * selection as it was. A resource that cannot be read is reported and skipped, while an invalid
 * expression ends the search. The summary functions put the resulting ids into words.
 */
#include "desktop/lib/search_selection.hpp"

#include <QStringList>
#include <algorithm>
#include <memory>

#include "controller/matching.hpp"
#include "controller/parser/asset.hpp"
#include "core/errors.hpp"
#include "core/regex.hpp"

namespace dorv::desktop {

using controller::Resource;

std::vector<QString> ResourceIds::asset_ids() const {
  std::vector<QString> ids;
  for (const auto& [container, list] : assets) ids.insert(ids.end(), list.begin(), list.end());
  return ids;
}

namespace {

// Walks depth first, a Container before its children. Returning on a read failure skips the whole
// subtree below that Container, not just the one node.
void add_subtree(const controller::Container& node, ResourceIds& out) {
  // Reported when the tree was read; nothing in it can match.
  if (node.read_failure()) return;
  out.containers.push_back(QString::fromStdString(node.id()));
  std::vector<QString> assets;
  for (const auto& asset : node.assets) assets.push_back(QString::fromStdString(asset->id()));
  // Added even when the Container has no Assets, so a list in `assets` may be empty;
  // ResourceIds::empty() therefore counts ids, not entries.
  out.assets.emplace_back(QString::fromStdString(node.id()), std::move(assets));
  for (const auto& child : node.children) add_subtree(*child, out);
}

// Reads one pooled id; a failure is reported like a failed load and gives null.
template <class T>
std::unique_ptr<T> read(const QString& id, const QString& root, const Reporter& report) {
  try {
    if constexpr (std::is_same_v<T, controller::Container>) {
      return std::make_unique<controller::Container>(id.toStdString(), false);
    } else {
      return std::make_unique<T>(id.toStdString());
    }
  } catch (const core::Json::exception& error) {
    report(Message::error(QStringLiteral("Could not parse %1.").arg(path_from_root(id, root)), error));
  } catch (const std::exception& error) {
    report(Message::error(QStringLiteral("An error occurred when loading %1.").arg(path_from_root(id, root)), error));
  }
  return nullptr;
}

// An expression that does not compile, with the criterion it came from.
class CriterionRegexError : public core::RegexError {
 public:
  CriterionRegexError(const core::RegexError& error, std::string field)
      : core::RegexError(error.what()), field_(std::move(field)) {}
  const std::string& field() const { return field_; }

 private:
  std::string field_;
};

// Matches one resource; an expression that does not compile is traced to its
// criterion by trying each criterion alone on the same resource.
bool matches(const controller::Search& search, const controller::StandardResource& resource,
             const controller::MatchMap& criteria) {
  try {
    return search.matches(resource);
  } catch (const core::RegexError& error) {
    for (const auto& entry : criteria) {
      try {
        // A search holding just this entry throws only if this entry is at fault: with a valid
        // `name` and a broken `tags` expression, `name` passes and the error is traced to "tags".
        controller::Search(controller::MatchMap{entry}).matches(resource);
      } catch (const core::RegexError&) {
        throw CriterionRegexError(error, entry.first);
      }
    }
    // Reached when no criterion fails alone. The inner handlers are finished by now, so this
    // rethrows the first error, without a field.
    throw;
  }
}

// The search form's label of a criterion: "Name" for `name`.
QString field_label(const std::string& key) {
  QString label = QString::fromStdString(key);
  // An empty key has no first character to change, hence the test.
  if (!label.isEmpty()) label[0] = label[0].toUpper();
  return label;
}

}  // namespace

core::Json to_json(const SearchFields& fields) {
  auto text = [](const std::optional<std::string>& field) { return field ? core::Json(*field) : core::Json(); };
  auto criterion = [](const std::optional<SearchCriterion>& field) {
    // A default Json is null, which keeps an absent criterion apart from one whose value is empty.
    if (!field) return core::Json();
    return core::Json{{"value", field->value}, {"how", std::string(controller::enum_name(field->how))}};
  };
  core::Json search = core::Json::object();
  search["name"] = text(fields.name);
  search["type"] = text(fields.type);
  search["tags"] = criterion(fields.tags);
  search["metadata"] = criterion(fields.metadata);
  core::Json out = core::Json::object();
  out["search"] = std::move(search);
  out["resource_filter"] =
      fields.resource_filter ? core::Json(std::string(controller::enum_name(*fields.resource_filter))) : core::Json();
  return out;
}

SearchFormValue search_form_value(const SearchFields& fields) {
  SearchFormValue out;
  if (fields.name) out.search.emplace_back("name", controller::SearchValue(core::Json(*fields.name)));
  if (fields.type) out.search.emplace_back("type", controller::SearchValue(core::Json(*fields.type)));
  if (fields.tags)
    out.search.emplace_back("tags", controller::ResourceSearchCriteria(fields.tags->value, fields.tags->how));
  if (fields.metadata) {
    out.search.emplace_back("metadata",
                            controller::ResourceSearchCriteria(fields.metadata->value, fields.metadata->how));
  }
  out.resource_filter = fields.resource_filter;
  return out;
}

ResourceIds project_resources(const controller::Container& root) {
  ResourceIds out;
  add_subtree(root, out);
  return out;
}

// Starts from a copy, so clearing one kind leaves the caller's ids alone. An absent filter equals
// neither kind and keeps both. For example, intersect with the Asset filter on a selection of 2
// Containers and 1 Asset gives a pool of that 1 Asset.
ResourceIds search_pool(SelectionOperation operation, std::optional<Resource> filter, const ResourceIds& selection,
                        const ResourceIds& project) {
  const bool narrowing = operation == SelectionOperation::intersect || operation == SelectionOperation::subtract;
  ResourceIds pool = narrowing ? selection : project;
  if (filter == Resource::container) pool.assets.clear();
  if (filter == Resource::asset) pool.containers.clear();
  return pool;
}

ResourceIds match_resources(const ResourceIds& pool, const controller::MatchMap& criteria, const QString& root,
                            const Reporter& report) {
  // One search for every resource: each expression compiles once.
  const controller::Search search(criteria);
  ResourceIds result;
  for (const QString& id : pool.containers) {
    auto container = read<controller::Container>(id, root, report);
    // The null test comes first, since read() gives null for an id it has already reported.
    if (container && matches(search, *container, criteria)) result.containers.push_back(id);
  }
  for (const auto& [container, ids] : pool.assets) {
    std::vector<QString> matched;
    for (const QString& id : ids) {
      auto asset = read<controller::Asset>(id, root, report);
      if (asset && matches(search, *asset, criteria)) matched.push_back(id);
    }
    // Containers without a matching Asset get no entry, so the lists in the result are never
    // empty, unlike those in the pool.
    if (!matched.empty()) result.assets.emplace_back(container, std::move(matched));
  }
  return result;
}

// Select and intersect clear both kinds and then fall through to add the matches: with A, B and C
// selected and only B matching, intersect leaves B. A filter on one kind therefore also drops the
// other kind from the selection. Subtract deselects only what matched, so the kind filtered out
// stays selected. `matches` is read after the clearing and must not refer to the target's own
// storage.
void apply_matches(SelectionOperation operation, const ResourceIds& matches, SelectionTarget& target) {
  switch (operation) {
    case SelectionOperation::select:
    case SelectionOperation::intersect:
      // Intersect's matches all come from the selection: what stays selected
      // is the selected resources that match.
      target.clear_container_selection();
      target.clear_asset_selection();
      [[fallthrough]];
    case SelectionOperation::union_:
      for (const QString& id : matches.containers) target.select_container(id);
      for (const auto& [container, ids] : matches.assets) {
        for (const QString& id : ids) target.select_asset(container, id);
      }
      return;
    case SelectionOperation::subtract:
      for (const QString& id : matches.containers) target.deselect_container(id);
      for (const auto& [container, ids] : matches.assets) {
        for (const QString& id : ids) target.deselect_asset(container, id);
      }
      return;
  }
}

// An empty result and no result differ: when nothing matches, the operation is still applied, so
// select clears the selection, whereas nullopt means that the target was not called.
std::optional<ResourceIds> search_and_select(SelectionOperation operation, const SearchFormValue& value, const ResourceIds& selection,
                       const ResourceIds& project, SelectionTarget& target, const QString& root,
                       const Reporter& report) {
  const ResourceIds pool = search_pool(operation, value.resource_filter, selection, project);
  ResourceIds matches;
  try {
    matches = match_resources(pool, value.search, root, report);
  } catch (const core::RegexError& error) {
    QString text = QStringLiteral("Invalid search criteria. A regular expression you tried to use was invalid.");
    // The cast gives null for an error that was not traced to a criterion, and the message then
    // stays general.
    if (const auto* traced = dynamic_cast<const CriterionRegexError*>(&error)) {
      // Both texts go into one arg() call, so a "%1" or "%2" within the error text is not taken
      // for a placeholder.
      text += QStringLiteral(" In \"%1\": %2.").arg(field_label(traced->field()), QString::fromUtf8(error.what()));
    }
    report(Message::error(text, error));
    return std::nullopt;
  }
  apply_matches(operation, matches, target);
  return matches;
}

namespace {

// "2 Containers and 1 Asset", or nothing when both are none.
QString counts_text(const ResourceIds& ids) {
  const auto counted = [](std::size_t n, const char* one, const char* many) {
    // Only 1 takes the singular. Zero never gets here, as the callers below leave out a kind with
    // no ids.
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
  };
  const std::size_t containers = ids.containers.size();
  const std::size_t assets = ids.asset_ids().size();
  QStringList parts;
  if (containers > 0) parts << counted(containers, "Container", "Containers");
  if (assets > 0) parts << counted(assets, "Asset", "Assets");
  // The separator appears only between two parts, and no parts give an empty text, which the
  // summaries test for.
  return parts.join(QStringLiteral(" and "));
}

}  // namespace

QString match_summary(const ResourceIds& matches) {
  const QString counts = counts_text(matches);
  if (counts.isEmpty()) return QStringLiteral("No Container or Asset matched.");
  return counts + QStringLiteral(" matched.");
}

QString selection_summary(const ResourceIds& selection) {
  const QString counts = counts_text(selection);
  if (counts.isEmpty()) return QStringLiteral("Nothing is selected.");
  return counts + QStringLiteral(" selected.");
}

// `selection` has to be taken after the matches were applied, or the second sentence describes the
// old state. A union may read "1 Asset matched. 2 Containers and 1 Asset selected."
QString search_summary(SelectionOperation operation, const ResourceIds& matches, const ResourceIds& selection) {
  if (operation == SelectionOperation::select) return match_summary(matches);
  return match_summary(matches) + QLatin1Char(' ') + selection_summary(selection);
}

}  // namespace dorv::desktop
