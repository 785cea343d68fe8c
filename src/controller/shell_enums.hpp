#pragma once
// The desktop shell's enumerations. They hold no behaviour, so they live with
// the controller's and the shell includes them from here.
#include <array>
#include <string_view>

#include "controller/enum_table.hpp"
#include "controller/enums.hpp"

namespace dorv::controller {

// The platform's short name as the runtime reports it.
enum class Platform { windows, mac, linux_ };

template <>
struct EnumInfo<Platform> {
  using Value = std::string_view;
  static constexpr std::string_view type_name = "Platform";
  static constexpr std::array<EnumEntry<Platform, Value>, 3> entries{{
      {Platform::windows, "windows", "win32"},
      {Platform::mac, "mac", "darwin"},
      {Platform::linux_, "linux", "linux"},
  }};
};

// The platform this program was built for.
constexpr Platform host_platform() {
#if defined(_WIN32)
  return Platform::windows;
#elif defined(__APPLE__)
  return Platform::mac;
#else
  return Platform::linux_;
#endif
}

// What a click on a Container or Asset does to the selection.
enum class SelectionType { clear, deselect, select, select_only };

template <>
struct EnumInfo<SelectionType> {
  using Value = std::string_view;
  static constexpr std::string_view type_name = "SelectionType";
  static constexpr std::array<EnumEntry<SelectionType, Value>, 4> entries{{
      {SelectionType::clear, "clear", "clear"},
      {SelectionType::deselect, "deselect", "deselect"},
      {SelectionType::select, "select", "select"},
      {SelectionType::select_only, "select_only", "select_only"},
  }};
};

// How search results combine with the current selection.
enum class SelectionOperation { select, union_, subtract, intersect };

template <>
struct EnumInfo<SelectionOperation> {
  using Value = std::string_view;
  static constexpr std::string_view type_name = "SelectionOperation";
  static constexpr std::array<EnumEntry<SelectionOperation, Value>, 4> entries{{
      {SelectionOperation::select, "select", "select"},
      {SelectionOperation::union_, "union", "union"},
      {SelectionOperation::subtract, "subtract", "subtract"},
      {SelectionOperation::intersect, "intersect", "intersect"},
  }};
};

// State of the project view's analysis command.
enum class AnalysisState { ready = 0, running = 1, cancelling = 2, error = -1 };

template <>
struct EnumInfo<AnalysisState> {
  using Value = int;
  static constexpr std::string_view type_name = "AnalysisState";
  static constexpr std::array<EnumEntry<AnalysisState, Value>, 4> entries{{
      {AnalysisState::ready, "ready", 0},
      {AnalysisState::running, "running", 1},
      {AnalysisState::cancelling, "cancelling", 2},
      {AnalysisState::error, "error", -1},
  }};
};

// How an analysis run was launched.
enum class RunnerTypes { settings_script = 0, local_runner = 1, native_runner = 2 };

template <>
struct EnumInfo<RunnerTypes> {
  using Value = int;
  static constexpr std::string_view type_name = "RunnerTypes";
  static constexpr std::array<EnumEntry<RunnerTypes, Value>, 3> entries{{
      {RunnerTypes::settings_script, "settings_script", 0},
      {RunnerTypes::local_runner, "local_runner", 1},
      {RunnerTypes::native_runner, "native_runner", 2},
  }};
};

// Display texts of the MoveAssetFile members, keyed by member name.
enum class MoveAssetFileText { false_, move, copy };

template <>
struct EnumInfo<MoveAssetFileText> {
  using Value = std::string_view;
  static constexpr std::string_view type_name = "MoveAssetFileText";
  static constexpr std::array<EnumEntry<MoveAssetFileText, Value>, 3> entries{{
      {MoveAssetFileText::false_, "false", "Do not move Asset file"},
      {MoveAssetFileText::move, "move", "Move Asset file"},
      {MoveAssetFileText::copy, "copy", "Copy Asset file"},
  }};
};

// Display texts of the FolderNameField members, keyed by member name.
enum class FolderNameFieldText { name, type };

template <>
struct EnumInfo<FolderNameFieldText> {
  using Value = std::string_view;
  static constexpr std::string_view type_name = "FolderNameFieldText";
  static constexpr std::array<EnumEntry<FolderNameFieldText, Value>, 2> entries{{
      {FolderNameFieldText::name, "name", "Name"},
      {FolderNameFieldText::type, "type", "Type"},
  }};
};

// The display text of a member through the text table of the same member name.
constexpr std::string_view display_text(MoveAssetFile member) {
  return enum_value(*enum_from_name<MoveAssetFileText>(enum_name(member)));
}
constexpr std::string_view display_text(FolderNameField member) {
  return enum_value(*enum_from_name<FolderNameFieldText>(enum_name(member)));
}

}  // namespace dorv::controller
