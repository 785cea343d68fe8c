#pragma once
// The query filter: a query is an ordered list of (property name, criterion);
// an object matches when every criterion holds for it. Names may be dot paths
// ("metadata.temperature"). The object side is the small `Queryable`
// interface, so the same filter serves store objects and plain JSON maps.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/json.hpp"
#include "core/regex.hpp"

namespace dorv::store {

using core::Json;

// A function of the property's value answering whether it matches.
using Predicate = std::function<bool(const Json&)>;
// A compiled pattern, searched anywhere in a text value.
using PatternPtr = std::shared_ptr<const core::Pattern>;

// What a query can read from an object: a property by name.
class Queryable {
 public:
  virtual ~Queryable() = default;
  // The property's value, or null when the object lacks it. The pointer stays
  // valid as long as the object does.
  virtual const Json* find(const std::string& key) const = 0;
};

// A plain JSON map seen as a queryable object. A value that is not a map
// fails every lookup with TypeError.
class JsonQueryable final : public Queryable {
 public:
  explicit JsonQueryable(const Json& value) : value_(value) {}
  const Json* find(const std::string& key) const override;

 private:
  const Json& value_;
};

// One criterion value: a list, a map of operators, a predicate, a pattern or
// any other JSON value. Lists hold criteria, so a list may mix plain values
// with patterns and predicates.
class Criterion {
 public:
  enum class Kind { value, list, operators, predicate, pattern };
  struct Operator;
  using Operators = std::vector<Operator>;

  // The JSON form of a criterion: an array is a list (of values), an object a
  // map of operators (operands: arrays are lists, anything else values), any
  // other value is compared for equality.
  Criterion(Json value = nullptr);  // NOLINT: implicit on purpose, JSON values are the common case
  static Criterion list(std::vector<Criterion> elements);
  static Criterion operators(Operators operators);
  static Criterion predicate(Predicate predicate);
  static Criterion pattern(PatternPtr pattern);

  Kind kind() const { return kind_; }
  const Json& value() const { return value_; }
  const std::vector<Criterion>& elements() const { return elements_; }
  const Operators& operator_list() const { return operators_; }
  const Predicate& predicate_function() const { return predicate_; }
  const PatternPtr& pattern_object() const { return pattern_; }
  // True when the criterion holds no predicate or pattern; `value()` is then
  // its whole JSON form (for lists and operator maps too).
  bool is_plain_json() const { return plain_json_; }

  // How the criterion shows in error messages, the way Python prints values:
  // 5, 'x', [1, 2], {'a': None}.
  std::string repr() const;

 private:
  Kind kind_ = Kind::value;
  Json value_;
  bool plain_json_ = true;
  std::vector<Criterion> elements_;
  Operators operators_;
  Predicate predicate_;
  PatternPtr pattern_;
};

// One operator of a map criterion. Its name is looked up once, here, in the
// filter's table of operators (filter.cpp); an unknown name fails only when
// the operator is judged, as before.
struct Criterion::Operator {
  enum class Code { in, eq, unknown };

  Operator(std::string name, Criterion operand);  // NOLINT: built from {name, operand}

  std::string name;  // "$in", "$eq", ...
  Criterion operand;
  Code code;
};

using Query = std::vector<std::pair<std::string, Criterion>>;

// A query from a JSON object, keeping its key order.
Query query_from_json(const Json& object);

// Whether `object` matches the one criterion under the (dot path) `name`.
// Throws DorvError for a bad operator or `$in` operand, TypeError when the
// path steps into a value that is not a map or a pattern meets a non-text.
bool property_filter(const std::string& name, const Criterion& criterion, const Queryable& object);

// Criteria in query order; testing stops at the first failing one.
bool matches(const Query& query, const Queryable& object);

// The objects, in order, that match every criterion. `Pointer` is anything
// that dereferences to a Queryable (raw, shared or unique pointers).
template <typename Pointer>
std::vector<Pointer> filter(const Query& query, const std::vector<Pointer>& objects) {
  std::vector<Pointer> out;
  for (const auto& object : objects) {
    if (matches(query, *object)) out.push_back(object);
  }
  return out;
}

// The same over a JSON array of maps; returns the matching maps as an array.
Json filter(const Query& query, const Json& objects);

// Python's printed form of a JSON value ('x', None, True, [1, 2], {'a': 1}).
std::string python_repr(const Json& value);

}  // namespace dorv::store
