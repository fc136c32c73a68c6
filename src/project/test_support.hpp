#pragma once
// Helpers for the tests of this library: JSON from text, text from JSON, the
// message of a failed read, and whole files as text. Tests compare written
// text, never nlohmann's ==, which holds 1 and 1.0 equal.

#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include <gtest/gtest.h>

#include "core/files.hpp"
#include "core/json/json_reader.hpp"
#include "core/json/json_writer.hpp"
#include "project/record.hpp"

namespace kr::project::testing {

// Parses `text`; a parse failure fails the test and gives null.
inline Json parse(std::string_view text) {
  auto value = core::parse_json(text);
  if (!value) {
    ADD_FAILURE() << "bad test JSON: " << value.error().display() << "\n" << text;
    return Json(nullptr);
  }
  return std::move(*value);
}

inline std::string compact(const Json& value) { return core::write_json_compact(value); }

// The text `text` takes after a parse and a compact write (for expected values).
inline std::string canonical(std::string_view text) { return compact(parse(text)); }

// `base` (an object) with some top-level keys changed: each pair sets the key
// to the parsed JSON text, or removes it when the text is null.
using Changes = std::initializer_list<std::pair<const char*, const char*>>;

inline Json edited(Json base, Changes changes) {
  for (const auto& [key, text] : changes) {
    if (text == nullptr) {
      base.erase(key);
    } else {
      base[key] = parse(text);
    }
  }
  return base;
}

inline Json edited(std::string_view base, Changes changes) { return edited(parse(base), changes); }
inline Json edited(const char* base, Changes changes) { return edited(parse(base), changes); }

// The error message of a failed read, or "ok" when it succeeded.
template <class T>
std::string error_of(const ReadResult<T>& result) {
  return result ? std::string("ok") : result.error().message;
}

// Reads `text` with `read` and writes it back with `write`; the written text,
// or the error message.
template <class Read, class Write>
std::string round_trip(std::string_view text, Read read, Write write) {
  auto value = read(parse(text));
  if (!value) return "error: " + value.error().message;
  return compact(write(*value));
}

// A reader and writer pair as one function from text to outcome, for tables of
// cases that run through several records.
using ReadWrite = std::function<std::string(std::string_view)>;

template <class R>
ReadWrite via(ReadResult<R> (*read)(Json), Json (*write)(const R&)) {
  return [=](std::string_view text) { return round_trip(text, read, write); };
}

// A whole file's bytes; a file that cannot be read fails the test and gives
// an empty text.
inline std::string read_text(const std::filesystem::path& path) {
  auto text = core::read_file(path);
  if (!text) {
    ADD_FAILURE() << "cannot read " << path << ": " << text.error().message();
    return {};
  }
  return std::move(*text);
}

// Writes `text` as the whole of `path`, making its folders first; returns the
// path.
inline std::filesystem::path write_text(const std::filesystem::path& path, std::string_view text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

}  // namespace kr::project::testing
