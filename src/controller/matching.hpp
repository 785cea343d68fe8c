#pragma once
// The search matcher of search and select: a resource (its dictionary view,
// or a plain JSON map) against a match map.
#include <memory>
#include <string>
#include <vector>

#include "controller/parser/standard_resource.hpp"
#include "controller/search_criteria.hpp"
#include "core/json.hpp"

namespace dorv::controller {

class PatternCache;

// A reference made only of letters, digits, "_" and "-" must equal the value;
// any other reference is a regular expression that must match at the start of
// the value. An invalid expression raises core::RegexError.
bool string_matches(const std::string& reference, const std::string& value);

// A match map whose regular expressions are compiled once each, at their
// first use, however many resources it is matched against. Values compare
// with json_equal (maps whatever their key order).
class Search {
 public:
  explicit Search(MatchMap match);
  ~Search();
  Search(Search&&) noexcept;
  Search& operator=(Search&&) noexcept;

  // Every entry must match; an empty map matches. A criterion outside
  // MatchCriteria raises core::ValueError "Invalid match type".
  bool matches(const core::Json& resource) const;
  // Parser objects are matched through their (kept) dictionary view.
  bool matches(const StandardResource& resource) const;

 private:
  MatchMap match_;
  std::unique_ptr<PatternCache> patterns_;
};

bool resource_matches(const core::Json& resource, const MatchMap& match);
bool resource_matches(const StandardResource& resource, const MatchMap& match);

// The resources that match, in input order.
std::vector<core::Json> filter_resources(const std::vector<core::Json>& resources, const Search& search);
std::vector<core::Json> filter_resources(const std::vector<core::Json>& resources, const MatchMap& search);
std::vector<const StandardResource*> filter_resources(const std::vector<const StandardResource*>& resources,
                                                      const Search& search);
std::vector<const StandardResource*> filter_resources(const std::vector<const StandardResource*>& resources,
                                                      const MatchMap& search);

}  // namespace dorv::controller
