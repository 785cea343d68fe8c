#pragma once
// One table per enumeration gives each member its name and value; the helpers
// below answer every look-up from that table, in declared order.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/errors.hpp"

namespace dorv::controller {

template <typename E, typename V>
struct EnumEntry {
  E member;
  std::string_view name;
  V value;
};

// Specialised next to each enumeration with
//   using Value = std::string_view or int;
//   static constexpr std::string_view type_name = "...";
//   static constexpr std::array<EnumEntry<E, Value>, N> entries = {...};
template <typename E>
struct EnumInfo;

template <typename E>
using EnumValue = typename EnumInfo<E>::Value;

template <typename E>
constexpr const auto& enum_entries() {
  return EnumInfo<E>::entries;
}

template <typename E>
std::vector<E> enum_members() {
  std::vector<E> out;
  for (const auto& entry : enum_entries<E>()) out.push_back(entry.member);
  return out;
}

template <typename E>
constexpr const EnumEntry<E, EnumValue<E>>& enum_entry(E member) {
  for (const auto& entry : enum_entries<E>()) {
    if (entry.member == member) return entry;
  }
  // Only reachable with a value cast from outside the table.
  throw core::ValueError("Unknown member of " + std::string(EnumInfo<E>::type_name));
}

template <typename E>
constexpr std::string_view enum_name(E member) {
  return enum_entry(member).name;
}

template <typename E>
constexpr EnumValue<E> enum_value(E member) {
  return enum_entry(member).value;
}

template <typename E>
constexpr std::optional<E> enum_from_value(const EnumValue<E>& value) {
  for (const auto& entry : enum_entries<E>()) {
    if (entry.value == value) return entry.member;
  }
  return std::nullopt;
}

template <typename E>
constexpr std::optional<E> enum_from_name(std::string_view name) {
  for (const auto& entry : enum_entries<E>()) {
    if (entry.name == name) return entry.member;
  }
  return std::nullopt;
}

namespace detail {
inline std::string value_text(std::string_view value) {
  std::string text = "'";
  text += value;
  text += '\'';
  return text;
}
inline std::string value_text(int value) { return std::to_string(value); }
}  // namespace detail

// Look-ups that refuse what the table does not hold: by value a ValueError
// "'x' is not a valid Kind", by name a KeyError naming the name.
template <typename E>
E enum_by_value(const EnumValue<E>& value) {
  if (auto member = enum_from_value<E>(value)) return *member;
  throw core::ValueError(detail::value_text(value) + " is not a valid " + std::string(EnumInfo<E>::type_name));
}

template <typename E>
E enum_by_name(std::string_view name) {
  if (auto member = enum_from_name<E>(name)) return *member;
  throw core::KeyError(std::string(name));
}

}  // namespace dorv::controller
