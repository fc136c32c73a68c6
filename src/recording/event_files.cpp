#include "recording/event_files.hpp"

#include <fcntl.h>

#include <charconv>

#include "core/json/json_writer.hpp"
#include "core/posix_file.hpp"
#include "core/private_files.hpp"
#include "recording/metadata_writer.hpp"

namespace kr::recording {

namespace fs = std::filesystem;

struct EventFileAccess {
  static EventFile make(fs::path path, core::FileDescriptor file) {
    return EventFile(std::move(path), std::move(file));
  }

  // Writes out the buffer. On a failure the bytes not written stay at its
  // front, so the file never ends inside an event that a later write
  // completes out of order.
  static std::error_code flush(EventFile& file) {
    std::size_t written = 0;
    std::error_code error;
    while (written < file.buffer_.size()) {
      auto n = core::write_some(file.file_.get(), std::string_view(file.buffer_).substr(written));
      if (!n) {
        error = n.error();
        break;
      }
      written += *n;
    }
    file.buffer_.erase(0, written);
    return error;
  }

  static Result<void, RecordingError> append(EventFile& file, const InputEvent& event) {
    std::string& item = scratch();
    item.clear();
    item += file.count_ == 0 ? "\n" : ",\n";
    append_input_event_json(item, event);
    if (file.buffer_.size() + item.size() > kEventFileBuffer) {
      if (auto error = flush(file)) return fail(RecordingError::io(file.path_, error));
    }
    file.buffer_ += item;
    ++file.count_;
    return {};
  }

  static Result<void, RecordingError> close(EventFile& file) {
    file.buffer_ += "\n]";
    std::error_code error = flush(file);
    file.buffer_.clear();
    if (auto closed = file.file_.close(); !closed && !error) error = closed.error();
    if (error) return fail(RecordingError::io(file.path_, error));
    return {};
  }

  // One serialising buffer per thread, so that appending allocates nothing
  // once it has grown to the largest event.
  static std::string& scratch() {
    thread_local std::string text;
    return text;
  }
};

namespace {

void key(std::string& out, std::string_view name, bool& first) {
  if (!first) out.push_back(',');
  first = false;
  out.push_back('"');
  out += name;  // the keys need no escapes
  out += "\":";
}

void optional_text(std::string& out, std::string_view name, const project::OptionalText& text, bool& first) {
  if (!text) return;
  key(out, name, first);
  core::append_json_string(out, text->view());
}

void optional_number(std::string& out, std::string_view name, const project::OptionalF64& number, bool& first) {
  if (!number) return;
  key(out, name, first);
  core::append_json_float(out, *number);
}

}  // namespace

EventFile::EventFile(fs::path path, core::FileDescriptor file) : path_(std::move(path)), file_(std::move(file)) {
  buffer_.reserve(kEventFileBuffer);
  buffer_ = "[";
}

EventFile::EventFile(EventFile&& other) noexcept
    : path_(std::move(other.path_)),
      file_(std::move(other.file_)),
      buffer_(std::move(other.buffer_)),
      count_(other.count_) {}

EventFile& EventFile::operator=(EventFile&& other) noexcept {
  if (this != &other) {
    if (file_.valid()) (void)EventFileAccess::flush(*this);
    path_ = std::move(other.path_);
    file_ = std::move(other.file_);
    buffer_ = std::move(other.buffer_);
    count_ = other.count_;
  }
  return *this;
}

EventFile::~EventFile() {
  if (file_.valid()) (void)EventFileAccess::flush(*this);
}

Result<EventFile, RecordingError> open_event_file(const fs::path& path) {
  auto file = core::FileDescriptor::open(path, O_WRONLY | O_CREAT | O_TRUNC, core::kPrivateFileMode);
  while (!file && file.error() == std::errc::interrupted)
    file = core::FileDescriptor::open(path, O_WRONLY | O_CREAT | O_TRUNC, core::kPrivateFileMode);
  if (!file) return fail(RecordingError::io(path, file.error()));
  return EventFileAccess::make(path, std::move(*file));
}

Result<void, RecordingError> close_event_file(EventFile file) { return EventFileAccess::close(file); }

Result<void, RecordingError> append_input_event(EventFile& file, const InputEvent& event) {
  return EventFileAccess::append(file, event);
}

void append_input_event_json(std::string& out, const InputEvent& event) {
  bool first = true;
  out.push_back('{');
  key(out, "activeModifiers", first);
  out.push_back('[');
  bool first_modifier = true;
  for (std::string_view modifier : event.activeModifiers) {
    if (!first_modifier) out.push_back(',');
    first_modifier = false;
    core::append_json_string(out, modifier);
  }
  out.push_back(']');
  optional_text(out, "button", event.button, first);
  optional_number(out, "caretX", event.caretX, first);
  optional_number(out, "caretY", event.caretY, first);
  optional_text(out, "character", event.character, first);
  optional_text(out, "cursorId", event.cursorId, first);
  if (event.isARepeat) {
    key(out, "isARepeat", first);
    out += *event.isARepeat ? "true" : "false";
  }
  if (event.keyCode) {
    key(out, "keyCode", first);
    char digits[12];
    const auto end = std::to_chars(digits, digits + sizeof digits, *event.keyCode).ptr;
    out.append(digits, end);
  }
  key(out, "processTimeMs", first);
  core::append_json_float(out, event.processTimeMs);
  key(out, "type", first);
  core::append_json_string(out, event.type.view());
  key(out, "unixTimeMs", first);
  core::append_json_float(out, event.unixTimeMs);
  optional_number(out, "x", event.x, first);
  optional_number(out, "y", event.y, first);
  for (const auto& [name, value] : event.extra) {
    out.push_back(',');
    core::append_json_string(out, name);
    out.push_back(':');
    out += core::write_json_compact(value);
  }
  out.push_back('}');
}

std::string input_event_json(const InputEvent& event) {
  std::string out;
  out.reserve(128);
  append_input_event_json(out, event);
  return out;
}

Result<SessionFiles, RecordingError> open_session_files(const fs::path& folder, std::uint64_t session) {
  auto [keys, clicks, moves] = input_event_file_names(session);
  KR_TRY_ASSIGN(EventFile keystrokes, open_event_file(folder / keys));
  KR_TRY_ASSIGN(EventFile mouse_clicks, open_event_file(folder / clicks));
  KR_TRY_ASSIGN(EventFile mouse_moves, open_event_file(folder / moves));
  return SessionFiles{std::move(keystrokes), std::move(mouse_clicks), std::move(mouse_moves)};
}

void write_input_event(std::optional<SessionFiles>& files, const RecorderLog& log, const InputEvent& event) {
  if (!files) return;
  const std::string_view type = event.type.view();
  EventFile& file = type == "mouseDown" || type == "mouseUp" ? files->mouse_clicks
                    : type == "keyDown" || type == "keyUp"   ? files->keystrokes
                                                             : files->mouse_moves;
  if (auto appended = append_input_event(file, event); !appended)
    log_warning(log, "InputRecorder", "Could not write event: " + appended.error().display());
}

Result<void, RecordingError> close_event_files(std::optional<SessionFiles>& files) {
  if (!files) return {};
  SessionFiles open = std::move(*files);
  files.reset();
  auto keys = close_event_file(std::move(open.keystrokes));
  auto clicks = close_event_file(std::move(open.mouse_clicks));
  auto moves = close_event_file(std::move(open.mouse_moves));
  if (!keys) return keys;
  if (!clicks) return clicks;
  return moves;
}

}  // namespace kr::recording
