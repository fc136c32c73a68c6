#pragma once
// The position of a value in a fixed list of choices (a menu's entries, the
// texts a setting may take), for code that shows a choice by its index.

#include <cstddef>
#include <optional>

namespace kr::core {

// The index of the first element of `values` equal to `value`; nullopt when
// none is.
template <class Values, class Value>
std::optional<std::size_t> index_of(const Values& values, const Value& value) {
  std::size_t i = 0;
  for (const auto& each : values) {
    if (each == value) return i;
    ++i;
  }
  return std::nullopt;
}

}  // namespace kr::core
