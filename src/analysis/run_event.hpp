#pragma once
// One line of the run's events stream (`run --events PATH`, described in
// run_events.hpp) as a value. The writer makes its lines with to_json() and
// readers (the desktop) take them back with from_json(), so the protocol's
// names live here alone.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/json.hpp"

namespace dorv::analysis {

// A member and the name the stream or the run's list gives it.
template <class E>
struct NamedMember {
  E member;
  std::string_view name;
};

template <class E, std::size_t N>
constexpr std::string_view name_in(const NamedMember<E> (&table)[N], E member) {
  for (const auto& entry : table) {
    if (entry.member == member) return entry.name;
  }
  return {};
}

template <class E, std::size_t N>
constexpr std::optional<E> member_named(const NamedMember<E> (&table)[N], std::string_view name) {
  for (const auto& entry : table) {
    if (entry.name == name) return entry.member;
  }
  return std::nullopt;
}

// How a run ended: "run-ended"'s "status".
enum class RunEnding { succeeded, failed, interrupted };
inline constexpr NamedMember<RunEnding> run_ending_names[] = {
    {RunEnding::succeeded, "succeeded"},
    {RunEnding::failed, "failed"},
    {RunEnding::interrupted, "interrupted"},
};

// How one script of a run went, as the run's list records it.
enum class LaunchStatus { running, succeeded, failed, skipped, up_to_date, unfinished };
inline constexpr NamedMember<LaunchStatus> launch_status_names[] = {
    {LaunchStatus::running, "running"},       {LaunchStatus::succeeded, "succeeded"},
    {LaunchStatus::failed, "failed"},         {LaunchStatus::skipped, "skipped"},  // held back by a failure
    {LaunchStatus::up_to_date, "up to date"}, {LaunchStatus::unfinished, "unfinished"},
};

inline std::string_view name_of(RunEnding ending) { return name_in(run_ending_names, ending); }
inline std::string_view name_of(LaunchStatus status) { return name_in(launch_status_names, status); }

struct RunStarted {
  std::string root;
  std::vector<std::string> containers;  // whose scripts will run, in finishing order
  std::size_t scripts = 0;
};

struct ScriptStarted {
  std::string container;
  std::string script;
  std::string log;  // empty: no log kept
};

struct ScriptSkipped {
  std::string container;
  std::string script;
};

struct ScriptEnded {
  std::string container;
  std::string script;
  std::optional<int> exit_status;  // none: the script could not start
  bool failed = false;
  double seconds = 0;
  std::string log;
};

struct RunEnded {
  RunEnding status = RunEnding::succeeded;
  std::size_t ran = 0;
  std::size_t failed = 0;
  std::size_t skipped = 0;
  std::size_t up_to_date = 0;
  double seconds = 0;
};

struct RunEvent {
  using Body = std::variant<RunStarted, ScriptStarted, ScriptSkipped, ScriptEnded, RunEnded>;

  std::string time;  // UTC, "2026-01-31T12:00:00.000Z"
  Body body;

  // "run-started", "script-started", "script-skipped", "script-ended", "run-ended".
  std::string_view name() const;
  // The Container of a script's event; empty for the run's own.
  std::string container() const;
  // The stream's line: "event" and "time" first, then the body's fields in
  // their documented order ("log" only when there is one).
  core::Json to_json() const;
  // A line read back. None for what is no event object, or an event this
  // version does not know; a field that is absent or of another type reads
  // as empty (the reader keeps following the stream).
  static std::optional<RunEvent> from_json(const core::Json& line);
};

}  // namespace dorv::analysis
