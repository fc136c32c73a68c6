#pragma once
// JsonMap: a map that keeps insertion order, from key text to JSON value, as
// the records of a recording keep the keys they do not name (`extra`) and a
// recorder's `configuration`. It is one pointer wide and allocates nothing
// while empty, so that records held by the hundred thousand stay small.
// Copies are deep. Equality compares number kinds (1 is not 1.0) and order.

#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "core/json/json.hpp"

namespace kr::project {

class JsonMap {
 public:
  using Entries = core::Json::object_t;
  using const_iterator = Entries::const_iterator;

  JsonMap() = default;
  JsonMap(const JsonMap& other);
  JsonMap(JsonMap&&) noexcept = default;
  JsonMap& operator=(const JsonMap& other);
  JsonMap& operator=(JsonMap&&) noexcept = default;
  ~JsonMap() = default;

  // The entries of `object` in its order; a value that is not an object gives
  // the empty map.
  static JsonMap from_json(core::Json object);
  // The entries as a JSON object.
  core::Json to_json() const;

  bool empty() const noexcept { return !entries_ || entries_->empty(); }
  std::size_t size() const noexcept { return entries_ ? entries_->size() : 0; }
  const_iterator begin() const;
  const_iterator end() const;

  // The value of `key`, or nullptr.
  const core::Json* find(std::string_view key) const;
  // Sets `key` to `value`. A key already present keeps its place and takes
  // the new value; a new key goes to the end.
  void set(std::string key, core::Json value);

  friend bool operator==(const JsonMap& a, const JsonMap& b);

 private:
  std::unique_ptr<Entries> entries_;
};

std::ostream& operator<<(std::ostream& out, const JsonMap& map);

}  // namespace kr::project
