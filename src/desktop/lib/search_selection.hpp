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
#include "desktop/lib/shell_enums.hpp"
#include "desktop/lib/message.hpp"
#include "desktop/lib/resource_loading.hpp"

namespace dorv::desktop {

// What the search form asks for: the criteria that hold a value, and the
// kind of resource to consider (absent for both).
struct SearchFormValue {
  controller::MatchMap search;
  std::optional<controller::Resource> resource_filter;
};

// The search form's value ({"search": {...}, "resource_filter": ...}) as the
// matcher takes it: null entries dropped, criteria records {"value", "how"}
// made ResourceSearchCriteria. An unknown `how` or kind throws core::ValueError.
SearchFormValue search_form_value(const core::Json& value);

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

// The whole search: false, with an error message naming the field and the
// selection as it was, when the criteria hold an invalid regular expression.
bool search_and_select(SelectionOperation operation, const SearchFormValue& value,
                       const ResourceIds& selection, const ResourceIds& project, SelectionTarget& target,
                       const QString& root, const Reporter& report);

}  // namespace dorv::desktop
