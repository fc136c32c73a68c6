#include "project/recording/input_events.hpp"

#include <cstring>
#include <functional>
#include <unordered_map>

#include "core/files.hpp"
#include "core/log.hpp"
#include "project/recording/record_reading.hpp"

namespace kr::project {
namespace {

using namespace recording_detail;

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

// Shares one block between the equal texts of a file: event files repeat a
// handful of texts ("mouseMoved", "arrow", "left") hundreds of thousands of
// times. Each field also remembers its last text, which long runs of equal
// events hit without hashing. The pool stops growing at a fixed size, after
// which new texts get blocks of their own.
class TextPool {
 public:
  const SharedText& text(std::string_view s, SharedText& last) {
    if (last == s) return last;
    if (s.size() > kMaxPooledLength) return last = SharedText(s);
    if (auto it = texts_.find(s); it != texts_.end()) return last = it->second;
    SharedText text(s);
    if (texts_.size() < kMaxPooled) texts_.emplace(std::string(s), text);
    return last = std::move(text);
  }

  const TextList& list(const std::vector<std::string>& items) {
    if (last_list_.size() == items.size() && std::equal(items.begin(), items.end(), last_list_.begin()))
      return last_list_;
    key_.clear();
    for (const std::string& item : items) {
      const auto n = static_cast<std::uint32_t>(item.size());
      key_.append(reinterpret_cast<const char*>(&n), sizeof n).append(item);
    }
    if (auto it = lists_.find(key_); it != lists_.end()) return last_list_ = it->second;
    views_.assign(items.begin(), items.end());
    TextList list(views_);
    if (key_.size() <= kMaxPooledLength && lists_.size() < kMaxPooled) lists_.emplace(key_, list);
    return last_list_ = std::move(list);
  }

 private:
  static constexpr std::size_t kMaxPooled = 4096;
  static constexpr std::size_t kMaxPooledLength = 64;
  std::unordered_map<std::string, SharedText, TextHash, std::equal_to<>> texts_;
  std::unordered_map<std::string, TextList, TextHash, std::equal_to<>> lists_;
  TextList last_list_;
  std::string key_;
  std::vector<std::string_view> views_;
};

struct EventContext {
  TextPool pool;
  SharedText last_type, last_cursor, last_button, last_character;
  std::vector<std::string> modifiers;
};

Status read_pooled(JsonReader& reader, EventContext& c, SharedText& last, SharedText& out) {
  KR_TRY_ASSIGN(std::string_view s, reader.read_string());
  out = c.pool.text(s, last);
  return {};
}

Status read_pooled_optional(JsonReader& reader, EventContext& c, SharedText& last, OptionalText& out) {
  KR_TRY_ASSIGN(bool null, reader.take_null());
  if (null) {
    out = std::nullopt;
    return {};
  }
  KR_TRY_ASSIGN(std::string_view s, reader.read_string());
  out = c.pool.text(s, last);
  return {};
}

Status read_optional_number(JsonReader& reader, OptionalF64& out) {
  KR_TRY_ASSIGN(bool null, reader.take_null());
  if (null) {
    out = std::nullopt;
    return {};
  }
  KR_TRY_ASSIGN(double value, reader.read_f64());
  out = value;
  return {};
}

Status read_modifiers(JsonReader& reader, EventContext& c, TextList& out) {
  KR_TRY(reader.begin_array());
  c.modifiers.clear();
  while (true) {
    KR_TRY_ASSIGN(bool more, reader.next_element());
    if (!more) break;
    KR_TRY_ASSIGN(std::string_view s, reader.read_string());
    c.modifiers.emplace_back(s);
  }
  out = c.modifiers.empty() ? TextList() : c.pool.list(c.modifiers);
  return {};
}

Status read_key_code(JsonReader& reader, std::optional<std::uint32_t>& out) {
  KR_TRY_ASSIGN(bool null, reader.take_null());
  if (null) {
    out.reset();
    return {};
  }
  KR_TRY_ASSIGN(std::uint32_t code, reader.read_u32());
  out = code;
  return {};
}

Status read_repeat(JsonReader& reader, std::optional<bool>& out) {
  KR_TRY_ASSIGN(bool null, reader.take_null());
  if (null) {
    out.reset();
    return {};
  }
  KR_TRY_ASSIGN(bool repeat, reader.read_bool());
  out = repeat;
  return {};
}

using E = InputEvent;
using C = EventContext;
constexpr std::array<Field<E, C>, 13> kEventFields{{
    {"type", true, [](JsonReader& r, E& e, C& c) { return read_pooled(r, c, c.last_type, e.type); }},
    {"processTimeMs", true, [](JsonReader& r, E& e, C&) { return read_f64(r, e.processTimeMs); }},
    {"unixTimeMs", true, [](JsonReader& r, E& e, C&) { return read_f64(r, e.unixTimeMs); }},
    {"x", false, [](JsonReader& r, E& e, C&) { return read_optional_number(r, e.x); }},
    {"y", false, [](JsonReader& r, E& e, C&) { return read_optional_number(r, e.y); }},
    {"activeModifiers", false, [](JsonReader& r, E& e, C& c) { return read_modifiers(r, c, e.activeModifiers); }},
    {"cursorId", false,
     [](JsonReader& r, E& e, C& c) { return read_pooled_optional(r, c, c.last_cursor, e.cursorId); }},
    {"button", false, [](JsonReader& r, E& e, C& c) { return read_pooled_optional(r, c, c.last_button, e.button); }},
    {"character", false,
     [](JsonReader& r, E& e, C& c) { return read_pooled_optional(r, c, c.last_character, e.character); }},
    {"keyCode", false, [](JsonReader& r, E& e, C&) { return read_key_code(r, e.keyCode); }},
    {"isARepeat", false, [](JsonReader& r, E& e, C&) { return read_repeat(r, e.isARepeat); }},
    {"caretX", false, [](JsonReader& r, E& e, C&) { return read_optional_number(r, e.caretX); }},
    {"caretY", false, [](JsonReader& r, E& e, C&) { return read_optional_number(r, e.caretY); }},
}};

// An upper bound for the number of events in `text`, so that the list is
// allocated once: every event opens a "{", and none is shorter than
// {"type":"","processTimeMs":0,"unixTimeMs":0} and its comma.
std::size_t event_capacity(std::string_view text) {
  std::size_t braces = 0;
  const char* p = text.data();
  const char* end = p + text.size();
  while ((p = static_cast<const char*>(std::memchr(p, '{', static_cast<std::size_t>(end - p))))) {
    ++braces;
    ++p;
  }
  return std::min(braces, text.size() / 45 + 1);
}

// Reading stopped because the text ended.
bool is_cut_short(const core::JsonError& error) { return error.message.starts_with("EOF while parsing"); }

}  // namespace

Result<ParsedInputEvents, core::JsonError> parse_input_events(std::string_view text) {
  JsonReader reader(text);
  ParsedInputEvents out;
  KR_TRY(reader.begin_array());
  out.events.reserve(event_capacity(text));
  EventContext context;
  auto read_all = [&]() -> Status {
    while (true) {
      KR_TRY_ASSIGN(bool more, reader.next_element());
      if (!more) return {};
      KR_TRY(begin_record(reader, "InputEvent"));
      InputEvent& event = out.events.emplace_back();
      if (auto read = read_members(reader, event, context, kEventFields, &event.extra); !read) {
        out.events.pop_back();
        return read;
      }
    }
  };
  if (auto read = read_all(); !read) {
    if (!is_cut_short(read.error())) return fail(std::move(read).error());
    out.cut_short = true;
    return out;
  }
  KR_TRY(reader.finish());
  return out;
}

Result<std::vector<InputEvent>, core::ProjectError> read_input_event_file(const std::filesystem::path& path) {
  KR_TRY_ASSIGN(std::string text, read_text_file(path));
  auto parsed = parse_input_events(text);
  if (!parsed) return fail(parse_failure(path, text, std::move(parsed).error()));
  if (parsed->cut_short)
    core::logger("kr_project::recording")
        ->warn("The event file {} ends before its closing bracket; keeping its {} complete events.",
               core::path_display(path), parsed->events.size());
  return std::move(parsed->events);
}

Result<std::vector<InputEvent>, core::ProjectError> read_optional_event_file(
    const std::filesystem::path& recording_folder, const std::optional<std::string>& name) {
  if (!name) return std::vector<InputEvent>{};
  auto path = core::join_confined(recording_folder, *name);
  if (!path) {
    core::logger("kr_project::recording")->warn("Ignoring the event file name \"{}\": {}", *name, path.error().text());
    return std::vector<InputEvent>{};
  }
  std::error_code ec;
  (void)std::filesystem::status(*path, ec);
  if (ec) return std::vector<InputEvent>{};
  return read_input_event_file(*path);
}

Result<SessionInputEvents, core::ProjectError> load_input_events(const std::filesystem::path& recording_folder,
                                                                 const RecorderSession& session) {
  SessionInputEvents events;
  KR_TRY_ASSIGN(events.mouse_moves, read_optional_event_file(recording_folder, session.mouseMovesFilename));
  KR_TRY_ASSIGN(events.mouse_clicks, read_optional_event_file(recording_folder, session.mouseClicksFilename));
  KR_TRY_ASSIGN(events.keystrokes, read_optional_event_file(recording_folder, session.keyStrokesFilename));
  return events;
}

}  // namespace kr::project
