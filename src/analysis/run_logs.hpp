#pragma once
// The log folders of `run --log-dir`: one per run in DIR, named by the UTC
// time the run started ("2026-01-31T12-00-00Z", then "-02", "-03", ... for
// runs of the same second), each holding the run's list (run_list_name).
// Folders of earlier versions are named by local time ("2026-01-31T12-00-00",
// then "-2", "-3", ...), and still read.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace dorv::analysis {

// The folder name of a run started at `time`; `collision` 1 for the first
// run of that second, 2 for the next ("...Z-02"), and so on.
std::string log_folder_name(std::chrono::system_clock::time_point time, int collision = 1);

// DIR/<name> for a run started at `time`: the first of those names not taken.
std::filesystem::path new_log_folder(const std::filesystem::path& dir, std::chrono::system_clock::time_point time);

// The run's list in a run's log folder ("run.json" in those of earlier versions).
std::optional<std::filesystem::path> run_list_in(const std::filesystem::path& folder);

// The folder in `dir` of the run that started last, among those that hold a
// run's list: by the start its list records, else by the time its name says
// (a name's counter orders runs of one second: "-10" after "-2").
std::optional<std::filesystem::path> last_run_folder(const std::filesystem::path& dir);

}  // namespace dorv::analysis
