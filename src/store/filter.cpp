/*
 * Judges JSON values against criteria and filters objects by a query. matches() passes the pairs
 * of the query to property_filter(), which walks the dot path to a value and gives it to judge();
 * that chooses by the criterion's kind between equality, list containment, a predicate, a text
 * search and the operator table. Criteria are built beforehand, from JSON or by the factory
 * functions, and keep a plain JSON form as long as they hold no predicate or pattern. That form
 * serves for equality and for the Python-style texts in error messages.
 */
#include "store/filter.hpp"

#include <array>
#include <cstdio>
#include <string_view>

#include "core/errors.hpp"

namespace dorv::store {

namespace {

// Python's equality of JSON values: maps compare without regard to key
// order, integers equal floats of the same value, booleans are 0 and 1.
bool same_value(const Json& a, const Json& b) {
  // Recasting the boolean as 0 or 1 lets true equal 1 and 1.0. Two booleans skip both lines and
  // are compared directly at the end.
  if (a.is_boolean() && b.is_number()) return same_value(Json(a.get<bool>() ? 1 : 0), b);
  if (a.is_number() && b.is_boolean()) return same_value(a, Json(b.get<bool>() ? 1 : 0));
  if (a.is_object() && b.is_object()) {
    // With equal sizes and unique keys, finding each key of `a` in `b` is enough; `b` cannot hold
    // an extra one.
    if (a.size() != b.size()) return false;
    for (const auto& [key, value] : a.items()) {
      auto it = b.find(key);
      if (it == b.end() || !same_value(value, *it)) return false;
    }
    return true;
  }
  if (a.is_array() && b.is_array()) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!same_value(a[i], b[i])) return false;
    }
    return true;
  }
  return a == b;
}

// Whether X equals the criterion taken as a value. Predicates and patterns
// equal nothing.
bool equals(const Json& x, const Criterion& criterion) {
  // A plain list or operator map is compared through its stored JSON form, so here {"$eq": 1}
  // equals only a map with that key and value.
  if (criterion.is_plain_json()) return same_value(x, criterion.value());
  // Unlike holds_all(), this needs the same length and order. A list that contains a pattern ends
  // up unequal, because the pattern itself equals nothing.
  if (criterion.kind() != Criterion::Kind::list || !x.is_array() || x.size() != criterion.elements().size()) {
    return false;
  }
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (!equals(x[i], criterion.elements()[i])) return false;
  }
  return true;
}

// One element of a list criterion against one element of the object's list:
// a pattern matches a text it is found in, a predicate what it accepts, and
// anything else what it equals.
bool element_matches(const Json& x, const Criterion& element) {
  // A non-text value simply fails a pattern here, whereas judge() throws for it. Nested lists and
  // operator maps take the default branch: they must equal the element and are not applied to it.
  switch (element.kind()) {
    case Criterion::Kind::pattern:
      return x.is_string() && element.pattern_object()->search(x.get_ref<const std::string&>());
    case Criterion::Kind::predicate: return element.predicate_function()(x);
    default: return equals(x, element);
  }
}

// Every element of the criterion list is found in the object's list.
bool holds_all(const Json& list, const std::vector<Criterion>& elements) {
  // Elements are looked up independently, so one value may serve several: [1] holds all of [1, 1].
  // An empty criterion list is held by every list.
  for (const Criterion& element : elements) {
    bool found = false;
    for (const Json& x : list) {
      if (element_matches(x, element)) {
        found = true;
        break;
      }
    }
    if (!found) return false;
  }
  return true;
}

using OperatorCode = Criterion::Operator::Code;

// $in: a list operand; a list value holds all of its elements, any other
// value matches one of them.
bool judge_in(const Json& x, const Criterion::Operator& op) {
  if (op.operand.kind() != Criterion::Kind::list) {
    throw core::DorvError("Invalid search criteria " + op.name + ": " + op.operand.repr() + ". Value must be list.");
  }
  const std::vector<Criterion>& elements = op.operand.elements();
  // For {"$in": [1, 2]} the value [1, 2, 3] matches and [1] does not, while the single value 1
  // matches. With an empty operand a list matches and anything else fails.
  if (x.is_array()) return holds_all(x, elements);
  for (const Criterion& element : elements) {
    if (element_matches(x, element)) return true;
  }
  return false;
}

// $eq on a list asks for full equality: [2, 1] fails {"$eq": [1, 2]} although it matches the bare
// criterion [1, 2].
bool judge_eq(const Json& x, const Criterion::Operator& op) { return equals(x, op.operand); }

// The query operators, in the order of Criterion::Operator::Code: adding one
// is a code, a line here and its function.
struct OperatorEntry {
  std::string_view name;
  OperatorCode code;
  bool (*judge)(const Json& x, const Criterion::Operator& op);
};
constexpr std::array<OperatorEntry, 2> operator_table{{
    {"$in", OperatorCode::in, judge_in},
    {"$eq", OperatorCode::eq, judge_eq},
}};

// judge_operators() uses the code as an index into the table, so each entry must sit at its code's
// value. The size check also requires `unknown` to stay the last enumerator, directly after the
// real codes.
constexpr bool table_follows_codes() {
  for (std::size_t i = 0; i < operator_table.size(); ++i) {
    if (operator_table[i].code != static_cast<OperatorCode>(i)) return false;
  }
  return operator_table.size() == static_cast<std::size_t>(OperatorCode::unknown);
}
static_assert(table_follows_codes(), "operator_table must list every operator code, in order");

OperatorCode operator_code(std::string_view name) {
  for (const OperatorEntry& entry : operator_table) {
    if (entry.name == name) return entry.code;
  }
  return OperatorCode::unknown;
}

bool judge_operators(const Json& x, const Criterion::Operators& operators) {
  // An empty map sets no condition and matches whatever value the property has.
  if (operators.empty()) return true;
  // Only the first operator counts.
  const Criterion::Operator& op = operators.front();
  // Must precede the table access: `unknown` equals the table's size and would index one past its
  // end.
  if (op.code == OperatorCode::unknown) throw core::DorvError("Invalid search operator " + op.name);
  return operator_table[static_cast<std::size_t>(op.code)].judge(x, op);
}

bool judge(const Json& x, const Criterion& criterion) {
  switch (criterion.kind()) {
    // A bare list criterion asks for containment, so a value that is not a list fails without an
    // error.
    case Criterion::Kind::list: return x.is_array() && holds_all(x, criterion.elements());
    case Criterion::Kind::operators: return judge_operators(x, criterion.operator_list());
    case Criterion::Kind::predicate: return criterion.predicate_function()(x);
    case Criterion::Kind::pattern:
      // A property that is present but null also ends here and throws; a missing one never reaches
      // judge().
      if (!x.is_string()) {
        throw core::TypeError("A pattern searches texts only; " + criterion.repr() + " met " + python_repr(x));
      }
      return criterion.pattern_object()->search(x.get_ref<const std::string&>());
    case Criterion::Kind::value: break;
  }
  return same_value(x, criterion.value());
}

std::string kind_name(const Json& value) {
  switch (value.type()) {
    case Json::value_t::object: return "map";
    case Json::value_t::array: return "list";
    case Json::value_t::string: return "text";
    case Json::value_t::boolean: return "boolean";
    case Json::value_t::null: return "null";
    // Integers, signed or unsigned, and floats all land here.
    default: return "number";
  }
}

std::string quoted(const std::string& text) {
  // Python prefers single quotes unless the text holds one and no double quote.
  const char quote = text.find('\'') != std::string::npos && text.find('"') == std::string::npos ? '"' : '\'';
  std::string out(1, quote);
  // Runs over bytes: those from 0x80 up are copied unchanged, which keeps UTF-8 text intact. As an
  // example of the quote choice, it's becomes "it's", but if the text also holds a double quote,
  // single quotes are used and the apostrophe is escaped.
  for (unsigned char c : text) {
    if (c == '\\') out += "\\\\";
    else if (c == static_cast<unsigned char>(quote)) (out += '\\') += static_cast<char>(c);
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else if (c < 0x20 || c == 0x7f) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\x%02x", c);
      out += buffer;
    } else {
      out += static_cast<char>(c);
    }
  }
  out += quote;
  return out;
}

}  // namespace

std::string python_repr(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "None";
    case Json::value_t::boolean: return value.get<bool>() ? "True" : "False";
    case Json::value_t::number_float: return core::shortest_double(value.get<double>());
    case Json::value_t::string: return quoted(value.get_ref<const std::string&>());
    case Json::value_t::array: {
      std::string out = "[";
      for (std::size_t i = 0; i < value.size(); ++i) out += (i ? ", " : "") + python_repr(value[i]);
      return out + "]";
    }
    case Json::value_t::object: {
      std::string out = "{";
      bool first = true;
      for (const auto& [key, item] : value.items()) {
        out += (first ? "" : ", ") + quoted(key) + ": " + python_repr(item);
        first = false;
      }
      return out + "}";
    }
    default: return value.dump();
  }
}

// ---- Criterion -------------------------------------------------------------------

Criterion::Operator::Operator(std::string name, Criterion operand)
    : name(std::move(name)), operand(std::move(operand)), code(operator_code(this->name)) {}

// Converts the tree recursively: array elements and operands become criteria of their own, which
// is what judging reads. value_ keeps the whole JSON beside them for equality and repr().
Criterion::Criterion(Json value) : value_(std::move(value)), plain_json_(true) {
  if (value_.is_array()) {
    kind_ = Kind::list;
    for (const Json& element : value_) elements_.emplace_back(element);
  } else if (value_.is_object()) {
    kind_ = Kind::operators;
    for (const auto& [name, operand] : value_.items()) operators_.push_back(Operator{name, Criterion(operand)});
  }
}

Criterion Criterion::list(std::vector<Criterion> elements) {
  Criterion criterion;
  criterion.kind_ = Kind::list;
  criterion.value_ = Json::array();
  for (const Criterion& element : elements) {
    if (!element.plain_json_) criterion.plain_json_ = false;
    else criterion.value_.push_back(element.value_);
  }
  // A JSON form lacking the elements that have none would pass for a shorter list, so it is
  // dropped altogether and readers must check is_plain_json() first.
  if (!criterion.plain_json_) criterion.value_ = nullptr;
  criterion.elements_ = std::move(elements);
  return criterion;
}

Criterion Criterion::operators(Operators operators) {
  Criterion criterion;
  criterion.kind_ = Kind::operators;
  criterion.value_ = Json::object();
  for (const Operator& op : operators) {
    if (!op.operand.plain_json_) criterion.plain_json_ = false;
    else criterion.value_[op.name] = op.operand.value_;
  }
  // As in list(): no partial map is kept once one operand has no JSON form.
  if (!criterion.plain_json_) criterion.value_ = nullptr;
  criterion.operators_ = std::move(operators);
  return criterion;
}

Criterion Criterion::predicate(Predicate predicate) {
  // Refused at construction, since calling an empty std::function while judging would throw
  // std::bad_function_call far from the cause.
  if (!predicate) throw core::TypeError("A predicate criterion needs a function");
  Criterion criterion;
  criterion.kind_ = Kind::predicate;
  criterion.plain_json_ = false;
  criterion.predicate_ = std::move(predicate);
  return criterion;
}

Criterion Criterion::pattern(PatternPtr pattern) {
  if (!pattern) throw core::TypeError("A pattern criterion needs a pattern");
  Criterion criterion;
  criterion.kind_ = Kind::pattern;
  criterion.plain_json_ = false;
  criterion.pattern_ = std::move(pattern);
  return criterion;
}

std::string Criterion::repr() const {
  // Only criteria holding a predicate or pattern are printed piece by piece below, for example [1,
  // re.compile('ab')]. Kind::value is always plain and so returns here.
  if (plain_json_) return python_repr(value_);
  switch (kind_) {
    case Kind::predicate: return "<function>";
    case Kind::pattern: return "re.compile(" + quoted(pattern_->source()) + ")";
    case Kind::list: {
      std::string out = "[";
      for (std::size_t i = 0; i < elements_.size(); ++i) out += (i ? ", " : "") + elements_[i].repr();
      return out + "]";
    }
    case Kind::operators: {
      std::string out = "{";
      for (std::size_t i = 0; i < operators_.size(); ++i) {
        out += (i ? ", " : "") + quoted(operators_[i].name) + ": " + operators_[i].operand.repr();
      }
      return out + "}";
    }
    case Kind::value: break;
  }
  return python_repr(value_);
}

Query query_from_json(const Json& object) {
  if (!object.is_object()) throw core::TypeError("A query must be a map, not " + python_repr(object));
  Query query;
  // Goes through the JSON constructor, so an array value becomes a list criterion and a map an
  // operator criterion.
  for (const auto& [name, value] : object.items()) query.emplace_back(name, Criterion(value));
  return query;
}

// ---- Matching ----------------------------------------------------------------------

const Json* JsonQueryable::find(const std::string& key) const {
  if (!value_.is_object()) {
    throw core::TypeError("Cannot look up " + key + " in a " + kind_name(value_) + ": the object is not a map");
  }
  auto it = value_.find(key);
  // A null pointer means the key is absent; a key whose value is JSON null yields a pointer to
  // that null. The pointer refers into the wrapped JSON and copies nothing.
  return it == value_.end() ? nullptr : &*it;
}

bool property_filter(const std::string& name, const Criterion& criterion, const Queryable& object) {
  // For "metadata.temperature" dot is 8, so the object is asked for "metadata"; then start is 9,
  // no further dot is found, and "temperature" is looked up in that value. Only the first part
  // goes through Queryable, the rest are plain JSON lookups.
  std::size_t start = 0, dot = name.find('.');
  const Json* x = object.find(name.substr(0, dot));
  while (x && dot != std::string::npos) {
    start = dot + 1;
    dot = name.find('.', start);
    const std::string part = name.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    if (!x->is_object()) {
      throw core::TypeError("Cannot look up " + part + " of " + name.substr(0, start - 1) + ": its value " +
                            python_repr(*x) + " is a " + kind_name(*x) + ", not a map");
    }
    auto it = x->find(part);
    x = it == x->end() ? nullptr : &*it;
  }
  // A missing property fails whatever the criterion is, even null, and a bad operator goes
  // unreported because judge() is not called.
  return x != nullptr && judge(*x, criterion);
}

bool matches(const Query& query, const Queryable& object) {
  for (const auto& [name, criterion] : query) {
    // Stopping early also means that a later criterion which would throw does so only for objects
    // that passed the ones before it. An empty query matches everything.
    if (!property_filter(name, criterion, object)) return false;
  }
  return true;
}

Json filter(const Query& query, const Json& objects) {
  if (!objects.is_array()) throw core::TypeError("Objects to filter must be a list, not a " + kind_name(objects));
  Json out = Json::array();
  for (const Json& object : objects) {
    // An element that is not a map throws at its first lookup and ends the whole call; with an
    // empty query nothing is looked up and it is kept.
    if (matches(query, JsonQueryable(object))) out.push_back(object);
  }
  return out;
}

}  // namespace dorv::store
