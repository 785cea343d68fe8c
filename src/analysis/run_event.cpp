/*
 * Turns a RunEvent into one JSON object and back. Each alternative of RunEvent::Body has an
 * add_fields overload for writing and a read_fields overload for reading, and the two must agree
 * on their keys. to_json() reaches the first through std::visit; from_json() reaches the second
 * through body_named(), which picks the type by the "event" text. Both directions take that text
 * from event_name().
 */
#include "analysis/run_event.hpp"

#include <type_traits>

namespace dorv::analysis {
using core::Json;

namespace {

// A new alternative of Body needs a line here: a type with none would reach the end without
// returning a value.
template <class T>
constexpr std::string_view event_name() {
  if constexpr (std::is_same_v<T, RunStarted>) return "run-started";
  if constexpr (std::is_same_v<T, ScriptStarted>) return "script-started";
  if constexpr (std::is_same_v<T, ScriptSkipped>) return "script-skipped";
  if constexpr (std::is_same_v<T, ScriptEnded>) return "script-ended";
  if constexpr (std::is_same_v<T, RunEnded>) return "run-ended";
}

void add_fields(Json& line, const RunStarted& event) {
  line["root"] = event.root;
  line["containers"] = event.containers;
  line["scripts"] = event.scripts;
}

void add_fields(Json& line, const ScriptStarted& event) {
  line["container"] = event.container;
  line["script"] = event.script;
  // Left out when empty; text() reads the absent key back as an empty string, so the round trip
  // holds.
  if (!event.log.empty()) line["log"] = event.log;
}

void add_fields(Json& line, const ScriptSkipped& event) {
  line["container"] = event.container;
  line["script"] = event.script;
}

void add_fields(Json& line, const ScriptEnded& event) {
  line["container"] = event.container;
  line["script"] = event.script;
  // The key is written even without a status, as null, which read_fields() turns back into no
  // value.
  line["exit_status"] = event.exit_status ? Json(*event.exit_status) : Json(nullptr);
  line["failed"] = event.failed;
  line["seconds"] = event.seconds;
  if (!event.log.empty()) line["log"] = event.log;
}

void add_fields(Json& line, const RunEnded& event) {
  line["status"] = std::string(name_of(event.status));
  line["ran"] = event.ran;
  line["failed"] = event.failed;
  line["skipped"] = event.skipped;
  line["up_to_date"] = event.up_to_date;
  line["seconds"] = event.seconds;
}

// Readers of one field each: the value, or the type's empty one.
std::string text(const Json& line, const char* key) {
  const auto it = line.find(key);
  return it != line.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool flag(const Json& line, const char* key) {
  const auto it = line.find(key);
  return it != line.end() && it->is_boolean() && it->get<bool>();
}

double number(const Json& line, const char* key) {
  const auto it = line.find(key);
  return it != line.end() && it->is_number() ? it->get<double>() : 0.0;
}

// Only a non-negative integer counts: 2.0 and "2" give 0, and so does -1, which would otherwise
// wrap to a huge std::size_t.
std::size_t count(const Json& line, const char* key) {
  const auto it = line.find(key);
  if (it == line.end() || !it->is_number_integer() || it->get<long long>() < 0) return 0;
  return it->get<std::size_t>();
}

void read_fields(const Json& line, RunStarted& event) {
  event.root = text(line, "root");
  const auto containers = line.find("containers");
  if (containers != line.end() && containers->is_array()) {
    // An id that is no string keeps its place as an empty one: ["a", 7, "b"] reads as "a", "",
    // "b".
    for (const auto& id : *containers) event.containers.push_back(id.is_string() ? id.get<std::string>() : "");
  }
  event.scripts = count(line, "scripts");
}

void read_fields(const Json& line, ScriptStarted& event) {
  event.container = text(line, "container");
  event.script = text(line, "script");
  event.log = text(line, "log");
}

void read_fields(const Json& line, ScriptSkipped& event) {
  event.container = text(line, "container");
  event.script = text(line, "script");
}

void read_fields(const Json& line, ScriptEnded& event) {
  event.container = text(line, "container");
  event.script = text(line, "script");
  const auto status = line.find("exit_status");
  if (status != line.end() && status->is_number_integer()) event.exit_status = status->get<int>();
  event.failed = flag(line, "failed");
  event.seconds = number(line, "seconds");
  event.log = text(line, "log");
}

void read_fields(const Json& line, RunEnded& event) {
  // An absent or unknown status reads as failed, not as the struct's default of succeeded, so a
  // damaged line never passes for a success.
  event.status = member_named(run_ending_names, text(line, "status")).value_or(RunEnding::failed);
  event.ran = count(line, "ran");
  event.failed = count(line, "failed");
  event.skipped = count(line, "skipped");
  event.up_to_date = count(line, "up_to_date");
  event.seconds = number(line, "seconds");
}

// Tries the alternatives in order: "script-skipped" differs from the names at I = 0 and 1 and
// matches at 2. An unknown name reaches I = 5, the variant's size, and gives nullopt.
template <std::size_t I = 0>
std::optional<RunEvent::Body> body_named(std::string_view name, const Json& line) {
  if constexpr (I == std::variant_size_v<RunEvent::Body>) {
    return std::nullopt;
  } else {
    using T = std::variant_alternative_t<I, RunEvent::Body>;
    if (name != event_name<T>()) return body_named<I + 1>(name, line);
    T event;
    read_fields(line, event);
    return RunEvent::Body(std::move(event));
  }
}

}  // namespace

std::string_view RunEvent::name() const {
  // decay_t strips the const and the reference, since event_name() compares exact types. The view
  // is of a string literal, so it outlives the event.
  return std::visit([](const auto& event) { return event_name<std::decay_t<decltype(event)>>(); }, body);
}

std::string RunEvent::container() const {
  return std::visit(
      [](const auto& event) -> std::string {
        // Chosen at compile time by whether the type has a `container` member; RunStarted has only
        // `containers`, so it gives an empty string.
        if constexpr (requires { event.container; }) {
          return event.container;
        } else {
          return {};
        }
      },
      body);
}

Json RunEvent::to_json() const {
  Json line{{"event", std::string(name())}, {"time", time}};
  std::visit([&line](const auto& event) { add_fields(line, event); }, body);
  return line;
}

std::optional<RunEvent> RunEvent::from_json(const Json& line) {
  if (!line.is_object()) return std::nullopt;
  // A missing or non-string "event" comes back from text() as "", which matches no name.
  auto body = body_named(text(line, "event"), line);
  if (!body) return std::nullopt;
  return RunEvent{text(line, "time"), std::move(*body)};
}

}  // namespace dorv::analysis
