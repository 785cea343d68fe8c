#pragma once
// The desktop shell's own enumerations, with tables in the controller's
// enumeration form (names, values, look-ups by either).
#include <array>
#include <string_view>

#include "controller/enum_table.hpp"

namespace dorv::desktop {

// The platform's short name as the runtime reports it.
enum class Platform { windows, mac, linux_ };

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

// How search results combine with the current selection.
enum class SelectionOperation { select, union_, subtract, intersect };

// State of the project view's analysis command.
enum class AnalysisState { ready = 0, running = 1, cancelling = 2, error = -1 };

// Display texts of the MoveAssetFile members, keyed by member name.
enum class MoveAssetFileText { false_, move, copy };

// Display texts of the FolderNameField members, keyed by member name.
enum class FolderNameFieldText { name, type };

}  // namespace dorv::desktop

// The tables are specialisations of the controller's template, so they sit in its namespace.
namespace dorv::controller {

template <>
struct EnumInfo<desktop::Platform> {
  using Value = std::string_view;
  static constexpr std::string_view type_name = "Platform";
  static constexpr std::array<EnumEntry<desktop::Platform, Value>, 3> entries{{
      {desktop::Platform::windows, "windows", "win32"},
      {desktop::Platform::mac, "mac", "darwin"},
      {desktop::Platform::linux_, "linux", "linux"},
  }};
};

template <>
struct EnumInfo<desktop::SelectionType> {
  using Value = std::string_view;
  static constexpr std::string_view type_name = "SelectionType";
  static constexpr std::array<EnumEntry<desktop::SelectionType, Value>, 4> entries{{
      {desktop::SelectionType::clear, "clear", "clear"},
      {desktop::SelectionType::deselect, "deselect", "deselect"},
      {desktop::SelectionType::select, "select", "select"},
      {desktop::SelectionType::select_only, "select_only", "select_only"},
  }};
};

template <>
struct EnumInfo<desktop::SelectionOperation> {
  using Value = std::string_view;
  static constexpr std::string_view type_name = "SelectionOperation";
  static constexpr std::array<EnumEntry<desktop::SelectionOperation, Value>, 4> entries{{
      {desktop::SelectionOperation::select, "select", "select"},
      {desktop::SelectionOperation::union_, "union", "union"},
      {desktop::SelectionOperation::subtract, "subtract", "subtract"},
      {desktop::SelectionOperation::intersect, "intersect", "intersect"},
  }};
};

template <>
struct EnumInfo<desktop::AnalysisState> {
  using Value = int;
  static constexpr std::string_view type_name = "AnalysisState";
  static constexpr std::array<EnumEntry<desktop::AnalysisState, Value>, 4> entries{{
      {desktop::AnalysisState::ready, "ready", 0},
      {desktop::AnalysisState::running, "running", 1},
      {desktop::AnalysisState::cancelling, "cancelling", 2},
      {desktop::AnalysisState::error, "error", -1},
  }};
};

template <>
struct EnumInfo<desktop::MoveAssetFileText> {
  using Value = std::string_view;
  static constexpr std::string_view type_name = "MoveAssetFileText";
  static constexpr std::array<EnumEntry<desktop::MoveAssetFileText, Value>, 3> entries{{
      {desktop::MoveAssetFileText::false_, "false", "Do not move Asset file"},
      {desktop::MoveAssetFileText::move, "move", "Move Asset file"},
      {desktop::MoveAssetFileText::copy, "copy", "Copy Asset file"},
  }};
};

template <>
struct EnumInfo<desktop::FolderNameFieldText> {
  using Value = std::string_view;
  static constexpr std::string_view type_name = "FolderNameFieldText";
  static constexpr std::array<EnumEntry<desktop::FolderNameFieldText, Value>, 2> entries{{
      {desktop::FolderNameFieldText::name, "name", "Name"},
      {desktop::FolderNameFieldText::type, "type", "Type"},
  }};
};

}  // namespace dorv::controller
