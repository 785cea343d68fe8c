#pragma once
// The search matcher of search and select: a resource (its dictionary view,
// or a plain JSON map) against a match map.
#include <string>
#include <vector>

#include "controller/parser/standard_resource.hpp"
#include "controller/search_criteria.hpp"
#include "core/json.hpp"

namespace dorv::controller {

// A reference made only of letters, digits, "_" and "-" must equal the value;
// any other reference is a regular expression that must match at the start of
// the value. An invalid expression raises core::RegexError.
bool string_matches(const std::string& reference, const std::string& value);

// Every entry must match; an empty map matches. A criterion outside
// MatchCriteria raises core::ValueError "Invalid match type".
bool resource_matches(const core::Json& resource, const MatchMap& match);

std::vector<core::Json> filter_resources(const std::vector<core::Json>& resources, const MatchMap& search);

// Parser objects are matched through their dictionary view.
bool resource_matches(const StandardResource& resource, const MatchMap& match);
std::vector<const StandardResource*> filter_resources(const std::vector<const StandardResource*>& resources,
                                                      const MatchMap& search);

}  // namespace dorv::controller
