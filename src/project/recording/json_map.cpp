#include "project/recording/json_map.hpp"

#include <algorithm>

#include "core/json/json_value.hpp"
#include "core/json/json_writer.hpp"

namespace kr::project {
namespace {

const JsonMap::Entries& no_entries() {
  static const JsonMap::Entries empty;
  return empty;
}

}  // namespace

JsonMap::JsonMap(const JsonMap& other)
    : entries_(other.empty() ? nullptr : std::make_unique<Entries>(*other.entries_)) {}

JsonMap& JsonMap::operator=(const JsonMap& other) {
  if (this != &other) entries_ = other.empty() ? nullptr : std::make_unique<Entries>(*other.entries_);
  return *this;
}

JsonMap JsonMap::from_json(core::Json object) {
  JsonMap map;
  if (auto* entries = object.get_ptr<Entries*>(); entries && !entries->empty())
    map.entries_ = std::make_unique<Entries>(std::move(*entries));
  return map;
}

core::Json JsonMap::to_json() const {
  core::Json out = core::Json::object();
  if (entries_) *out.get_ptr<Entries*>() = Entries(*entries_);
  return out;
}

JsonMap::const_iterator JsonMap::begin() const { return entries_ ? entries_->cbegin() : no_entries().cbegin(); }

JsonMap::const_iterator JsonMap::end() const { return entries_ ? entries_->cend() : no_entries().cend(); }

const core::Json* JsonMap::find(std::string_view key) const {
  if (!entries_) return nullptr;
  auto it = std::find_if(entries_->begin(), entries_->end(), [&](const auto& e) { return e.first == key; });
  return it == entries_->end() ? nullptr : &it->second;
}

void JsonMap::set(std::string key, core::Json value) {
  if (!entries_) entries_ = std::make_unique<Entries>();
  auto it = std::find_if(entries_->begin(), entries_->end(), [&](const auto& e) { return e.first == key; });
  if (it != entries_->end()) it->second = std::move(value);
  else entries_->emplace_back(std::move(key), std::move(value));
}

bool operator==(const JsonMap& a, const JsonMap& b) {
  if (a.size() != b.size()) return false;
  auto ai = a.begin();
  for (auto bi = b.begin(); bi != b.end(); ++ai, ++bi)
    if (ai->first != bi->first || !core::json_identical(ai->second, bi->second)) return false;
  return true;
}

std::ostream& operator<<(std::ostream& out, const JsonMap& map) {
  return out << core::write_json_compact(map.to_json());
}

}  // namespace kr::project
