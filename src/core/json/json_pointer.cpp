#include "core/json/json_pointer.hpp"

#include <charconv>

namespace kr::core {
namespace {

// The array index a token names: digits only, no leading zero, no sign.
bool strict_index(std::string_view token, std::size_t& index) {
  if (token.empty() || (token.size() > 1 && token.front() == '0')) return false;
  for (char c : token) {
    if (c < '0' || c > '9') return false;
  }
  auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), index);
  return error == std::errc() && end == token.data() + token.size();
}

// The child of `parent` that one encoded token names, or null.
const Json* step(const Json& parent, std::string_view token) {
  if (const auto* array = parent.get_ptr<const Json::array_t*>()) {
    std::size_t index = 0;
    if (!strict_index(token, index) || index >= array->size()) return nullptr;
    return &(*array)[index];
  }
  const auto* object = parent.get_ptr<const Json::object_t*>();
  if (!object) return nullptr;
  // Most tokens hold no escape: compare them as they stand.
  std::string decoded;
  if (token.find('~') != std::string_view::npos) {
    decoded = decode_json_pointer_token(token);
    token = decoded;
  }
  for (const auto& [key, value] : *object) {
    if (key == token) return &value;
  }
  return nullptr;
}

}  // namespace

std::string decode_json_pointer_token(std::string_view token) {
  std::string out;
  out.reserve(token.size());
  for (std::size_t i = 0; i < token.size(); ++i) {
    const char c = token[i];
    if (c == '~' && i + 1 < token.size() && (token[i + 1] == '0' || token[i + 1] == '1')) {
      out.push_back(token[i + 1] == '1' ? '/' : '~');
      ++i;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

const Json* json_pointer_find(const Json& document, std::string_view pointer) {
  if (pointer.empty()) return &document;
  if (pointer.front() != '/') return nullptr;
  const Json* current = &document;
  while (current && !pointer.empty()) {
    pointer.remove_prefix(1);  // the "/" before the token
    const std::size_t slash = pointer.find('/');
    current = step(*current, pointer.substr(0, slash));
    pointer = slash == std::string_view::npos ? std::string_view() : pointer.substr(slash);
  }
  return current;
}

Json* json_pointer_find(Json& document, std::string_view pointer) {
  return const_cast<Json*>(json_pointer_find(static_cast<const Json&>(document), pointer));
}

}  // namespace kr::core
