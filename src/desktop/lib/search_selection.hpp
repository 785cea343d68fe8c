#pragma once
// Selecting resources by search criteria: which resources a search reads,
// which of them match, and how the matches change the project view's
// selection. No widgets: the view hands in its selection and the operations
// that change it.
#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "controller/enums.hpp"
#include "controller/parser/container.hpp"
#include "controller/search_criteria.hpp"
#include "desktop/lib/message.hpp"
#include "desktop/lib/resource_loading.hpp"
#include "desktop/lib/shell_enums.hpp"

namespace dorv::desktop {

// A tags or metadata criterion of the search form: what to compare and how.
struct SearchCriterion {
  core::Json value;
  controller::MatchCriteria how = controller::MatchCriteria::contains;
};

// What the search form's fields hold; absent where a field is empty, and no
// kind for "All".
struct SearchFields {
  std::optional<std::string> name;
  std::optional<std::string> type;
  std::optional<SearchCriterion> tags;
  std::optional<SearchCriterion> metadata;
  std::optional<controller::Resource> resource_filter;
};

// {"search": {name, type, tags, metadata}, "resource_filter": kind name or
// null}: an empty field is null, a criterion {"value": ..., "how": member name}.
core::Json to_json(const SearchFields& fields);

// What the search form asks for: the criteria that hold a value, and the
// kind of resource to consider (absent for both).
struct SearchFormValue {
  controller::MatchMap search;
  std::optional<controller::Resource> resource_filter;
};

// The fields as the matcher takes them, in the form's order (name, type,
// tags, metadata), only those that hold a value.
SearchFormValue search_form_value(const SearchFields& fields);

// Container ids, and Asset ids by the Container that lists them, each in order.
struct ResourceIds {
  std::vector<QString> containers;
  std::vector<std::pair<QString, std::vector<QString>>> assets;

  // The Asset ids, Container by Container.
  std::vector<QString> asset_ids() const;
  bool empty() const { return containers.empty() && asset_ids().empty(); }
};

// Every Container of a parsed tree, and every Asset of each, in tree order.
ResourceIds project_resources(const controller::Container& root);

// The operations of the view's selection that a search uses.
class SelectionTarget {
 public:
  virtual ~SelectionTarget() = default;
  virtual void select_container(const QString& id) = 0;
  virtual void deselect_container(const QString& id) = 0;
  virtual void clear_container_selection() = 0;
  virtual void select_asset(const QString& container, const QString& asset) = 0;
  virtual void deselect_asset(const QString& container, const QString& asset) = 0;
  virtual void clear_asset_selection() = 0;
};

// The ids a search reads: the selection for subtract and intersect, the whole
// project for select and union; the filter keeps one kind.
ResourceIds search_pool(SelectionOperation operation, std::optional<controller::Resource> filter,
                        const ResourceIds& selection, const ResourceIds& project);

// Reads every pooled id from disk and keeps the ones that match. An id that
// cannot be read is reported once by its path from `root` and left out.
// An invalid regular expression in the criteria throws core::RegexError
// (traced to its criterion where it can be).
ResourceIds match_resources(const ResourceIds& pool, const controller::MatchMap& criteria, const QString& root,
                            const Reporter& report);

void apply_matches(SelectionOperation operation, const ResourceIds& matches, SelectionTarget& target);

// The whole search: the matches, or nothing, with an error message naming the
// field and the selection as it was, when the criteria hold an invalid
// regular expression.
std::optional<ResourceIds> search_and_select(SelectionOperation operation, const SearchFormValue& value, const ResourceIds& selection,
                       const ResourceIds& project, SelectionTarget& target, const QString& root,
                       const Reporter& report);

// What a search found, in words: "No Container or Asset matched.", "1 Container matched.",
// "2 Containers and 1 Asset matched." ...
QString match_summary(const ResourceIds& matches);

// What a search left selected, in words: "Nothing is selected.", "2 Containers selected.",
// "1 Container and 2 Assets selected." ...
QString selection_summary(const ResourceIds& selection);

// What the search panel says after a search: for Select, what matched (that is
// the selection); otherwise what matched and what the selection now holds.
QString search_summary(SelectionOperation operation, const ResourceIds& matches, const ResourceIds& selection);

}  // namespace dorv::desktop
