#include "project/recording/input_events.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstring>
#include <functional>
#include <thread>
#include <limits>
#include <memory>
#include <unordered_map>

#include "core/files.hpp"
#include "core/jobs.hpp"
#include "core/log.hpp"
#include "core/posix_file.hpp"
#include "project/recording/event_window.hpp"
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
    if (same_text(last.view(), s)) return last;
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
  KeyOrder<13> order;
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

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A quick reading of one event object in the plain form the recorder
// writes: the table's keys, each at most once, the required ones present;
// texts of printable ASCII without escapes; numbers as JSON writes them;
// white space anywhere between tokens. Anything else (another key, an
// escape, a non-ASCII text, a fault, the text's end) makes it give up, and
// the event is read again by the pull reader, which then decides the
// outcome and the error; where it succeeds, it reads what the pull reader
// would.
class QuickEventScanner {
 public:
  QuickEventScanner(std::string_view text, EventContext& context)
      : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()), c_(context) {}

  // The bytes of the object read into `event`, or 0 when it gave up (with
  // `event` partly filled).
  std::size_t scan(InputEvent& event) {
    if (!take('{')) return 0;
    std::uint32_t seen = 0;
    std::size_t previous = KeyOrder<13>::kStart;
    skip_blanks();
    if (p_ < end_ && *p_ == '}') return 0;  // the required keys are missing
    while (true) {
      std::string_view key;
      if (!plain_text(key) || !take_after_blanks(':')) return 0;
      const std::size_t i = field_index(key, previous);
      if (i >= kEventFields.size() || (seen & (1u << i))) return 0;
      seen |= 1u << i;
      previous = i;
      skip_blanks();
      if (!value(i, event)) return 0;
      skip_blanks();
      if (p_ >= end_) return 0;
      if (*p_ == '}') break;
      if (*p_ != ',') return 0;
      ++p_;
      skip_blanks();
    }
    ++p_;
    constexpr std::uint32_t kRequired = required_mask(kEventFields);
    if ((seen & kRequired) != kRequired) return 0;
    return static_cast<std::size_t>(p_ - begin_);
  }

 private:
  static bool is_digit(char c) { return c >= '0' && c <= '9'; }

  void skip_blanks() {
    while (p_ < end_ && is_blank(*p_)) ++p_;
  }
  bool take(char c) {
    if (p_ >= end_ || *p_ != c) return false;
    ++p_;
    return true;
  }
  bool take_after_blanks(char c) {
    skip_blanks();
    return take(c);
  }

  // The field named `key`, guessed first from the key order of the events
  // before; the table's size when none names it.
  std::size_t field_index(std::string_view key, std::size_t previous) {
    std::size_t i = c_.order.after[previous];
    if (i < kEventFields.size() && is_field(kEventFields, i, key)) return i;
    for (i = 0; i < kEventFields.size() && !is_field(kEventFields, i, key); ++i) {
    }
    c_.order.after[previous] = static_cast<std::uint8_t>(i);
    return i;
  }

  // A text of printable ASCII characters without escapes, quotes included.
  bool plain_text(std::string_view& out) {
    if (!take('"')) return false;
    const char* start = p_;
    while (p_ < end_ && kPlainText[static_cast<unsigned char>(*p_)]) ++p_;
    if (p_ >= end_ || *p_ != '"') return false;
    out = std::string_view(start, static_cast<std::size_t>(p_ - start));
    ++p_;
    return true;
  }

  // The bytes a plain text holds: printable ASCII but the quote and the
  // backslash.
  static constexpr std::array<bool, 256> kPlainText = [] {
    std::array<bool, 256> plain{};
    for (int c = 0x20; c < 0x7f; ++c) plain[static_cast<std::size_t>(c)] = c != '"' && c != '\\';
    return plain;
  }();

  bool literal(std::string_view word) {
    if (static_cast<std::size_t>(end_ - p_) < word.size() || !same_bytes(p_, word.data(), word.size())) return false;
    p_ += word.size();
    return true;
  }

  bool null() { return p_ < end_ && *p_ == 'n' && literal("null"); }

  // A number in JSON's grammar, converted as the pull reader converts it
  // (integers and fractions alike to the nearest double); `integer` takes
  // only digits without sign, fraction or exponent.
  bool number(double& out) {
    const char* start = p_;
    const bool negative = p_ < end_ && *p_ == '-';
    if (negative) ++p_;
    if (p_ >= end_ || !is_digit(*p_)) return false;
    // The digits as one integer (exact while there are at most 19 of them)
    // and how many of them are the fraction's.
    std::uint64_t mantissa = 0;
    const char* digits_start = p_;
    if (*p_ == '0') {
      ++p_;
    } else {
      while (p_ < end_ && is_digit(*p_)) mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p_++ - '0');
    }
    std::ptrdiff_t fraction = 0;
    if (p_ < end_ && *p_ == '.') {
      ++p_;
      if (p_ >= end_ || !is_digit(*p_)) return false;
      const char* fraction_start = p_;
      while (p_ < end_ && is_digit(*p_)) mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p_++ - '0');
      fraction = p_ - fraction_start;
    }
    const std::ptrdiff_t digits = p_ - digits_start - (fraction > 0 ? 1 : 0);
    bool exponent = false;
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      exponent = true;
      ++p_;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (p_ >= end_ || !is_digit(*p_)) return false;
      while (p_ < end_ && is_digit(*p_)) ++p_;
    }
    // The digits must end before the text does: a cut number reads on in
    // the next window.
    if (p_ >= end_) return false;
    // An integer of at most 53 bits over a power of ten up to 10^22 is one
    // correctly rounded division, both being exact doubles.
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (!exponent && digits <= 19 && mantissa <= (std::uint64_t{1} << 53) && fraction <= 22) {
      const double value = static_cast<double>(mantissa) / kPowers[fraction];
      out = negative ? -value : value;
      return true;
    }
    const auto [at, error] = std::from_chars(start, p_, out);
    return error == std::errc() && at == p_;
  }

  bool integer(std::uint32_t& out) {
    const char* start = p_;
    while (p_ < end_ && is_digit(*p_)) ++p_;
    const auto digits = static_cast<std::size_t>(p_ - start);
    if (digits == 0 || digits > 10 || (digits > 1 && *start == '0') || p_ >= end_) return false;
    if (*p_ == '.' || *p_ == 'e' || *p_ == 'E') return false;
    std::uint64_t value = 0;
    for (const char* d = start; d < p_; ++d) value = value * 10 + static_cast<std::uint64_t>(*d - '0');
    if (value > std::numeric_limits<std::uint32_t>::max()) return false;
    out = static_cast<std::uint32_t>(value);
    return true;
  }

  bool optional_number(OptionalF64& out) {
    if (null()) {
      out = std::nullopt;
      return true;
    }
    double value;
    if (!number(value)) return false;
    out = value;
    return true;
  }

  bool pooled(SharedText& last, SharedText& out) {
    std::string_view text;
    if (!plain_text(text)) return false;
    out = c_.pool.text(text, last);
    return true;
  }

  bool optional_pooled(SharedText& last, OptionalText& out) {
    if (null()) {
      out = std::nullopt;
      return true;
    }
    std::string_view text;
    if (!plain_text(text)) return false;
    out = c_.pool.text(text, last);
    return true;
  }

  bool modifiers(TextList& out) {
    if (!take('[')) return false;
    skip_blanks();
    if (take(']')) {
      out = TextList();
      return true;
    }
    c_.modifiers.clear();
    while (true) {
      std::string_view text;
      if (!plain_text(text)) return false;
      c_.modifiers.emplace_back(text);
      skip_blanks();
      if (take(']')) break;
      if (!take(',')) return false;
      skip_blanks();
    }
    out = c_.pool.list(c_.modifiers);
    return true;
  }

  // The value of field `i` (kEventFields' order).
  bool value(std::size_t i, InputEvent& e) {
    switch (i) {
      case 0: return pooled(c_.last_type, e.type);
      case 1: return number(e.processTimeMs);
      case 2: return number(e.unixTimeMs);
      case 3: return optional_number(e.x);
      case 4: return optional_number(e.y);
      case 5: return modifiers(e.activeModifiers);
      case 6: return optional_pooled(c_.last_cursor, e.cursorId);
      case 7: return optional_pooled(c_.last_button, e.button);
      case 8: return optional_pooled(c_.last_character, e.character);
      case 9: {
        if (null()) {
          e.keyCode.reset();
          return true;
        }
        std::uint32_t code;
        if (!integer(code)) return false;
        e.keyCode = code;
        return true;
      }
      case 10:
        if (null()) {
          e.isARepeat.reset();
        } else if (literal("true")) {
          e.isARepeat = true;
        } else if (literal("false")) {
          e.isARepeat = false;
        } else {
          return false;
        }
        return true;
      case 11: return optional_number(e.caretX);
      case 12: return optional_number(e.caretY);
      default: return false;
    }
  }

  const char* begin_;
  const char* p_;
  const char* end_;
  EventContext& c_;
};

// Reads one element of the event array (after its separator) onto `events`.
Status read_event(JsonReader& reader, EventContext& context, std::vector<InputEvent>& events) {
  InputEvent& event = events.emplace_back();
  if (const std::size_t read = QuickEventScanner(reader.rest(), context).scan(event)) {
    reader.skip_read(read);
    return {};
  }
  event = InputEvent{};
  auto read = [&]() -> Status {
    KR_TRY(begin_record(reader, "InputEvent"));
    return read_members(reader, event, context, kEventFields, &event.extra, context.order);
  }();
  if (!read) events.pop_back();
  return read;
}

// Asks the kernel to back the room of `list` with large pages, which fault
// far less often while the list fills.
void advise_large_pages(std::vector<InputEvent>& list) {
  constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
  const auto from = (reinterpret_cast<std::uintptr_t>(list.data()) + kLargePage - 1) / kLargePage * kLargePage;
  const auto to = reinterpret_cast<std::uintptr_t>(list.data() + list.capacity()) / kLargePage * kLargePage;
  if (to > from) (void)::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

// A stretch of an event file read as an array of its own: bytes
// [begin, end), with a "[" put before them where `opens` and a "]" after
// them where `closes`.
struct FileRange {
  std::size_t begin = 0;
  std::size_t end = std::numeric_limits<std::size_t>::max();
  bool opens = false;
  bool closes = false;
  // The list is sized for the events of this many bytes when they are more
  // than the range's: the first range's list grows into the whole file's.
  std::size_t list_for_bytes = 0;
};

// Reads a well-formed event file through a small window instead of holding
// its whole text: the window stays in the processor's caches and the text
// costs no memory. Only a complete, well-formed file is read this way; on
// anything else (a fault, a file cut short, a read error) this gives none and
// the caller reads the whole text, which decides the outcome and the error.
//
// Each window starts at a point between events and is read by a reader of its
// own. A synthetic prefix puts that reader where the file's reader would be:
// "[" before an element, "[0" (a stand-in element) after one. An event that
// the window cuts is read again from its start in the next window.
class StreamingEventReader {
 public:
  explicit StreamingEventReader(std::size_t window, FileRange range = {})
      : window_bytes_(std::max<std::size_t>(window, 1)), range_(range), position_(range.begin) {}

  std::optional<std::vector<InputEvent>> read(const std::filesystem::path& path) {
    // Without blocking on a named pipe or following a link; the whole-text
    // read that follows a refusal gives the error.
    auto opened = core::FileDescriptor::open(path, O_RDONLY | O_NONBLOCK | O_NOFOLLOW);
    if (!opened) return std::nullopt;
    fd_ = std::move(*opened);
    const auto st = core::file_status(fd_.get());
    if (!st || !st->is_regular()) return std::nullopt;
    file_size_ = std::min(static_cast<std::size_t>(st->size), range_.end) - std::min(range_.begin, range_.end);
    if (!refill(range_.opens ? "[" : "", 0)) return std::nullopt;
    while (true) {
      switch (read_window()) {
        case Outcome::Done: return std::move(events_);
        case Outcome::Failed: return std::nullopt;
        case Outcome::NeedMore: break;
      }
      const std::string_view prefix = resume_ == Resume::Start ? "" : resume_ == Resume::Element ? "[" : "[0";
      if (at_end_ || !refill(prefix, safe_)) return std::nullopt;
      reserve_events();
    }
  }

 private:
  enum class Resume { Start, Element, AfterElement };
  enum class Outcome { Done, Failed, NeedMore };

  // Parses the current window from its start, moving `safe_` and `resume_`
  // past every complete event.
  Outcome read_window() {
    JsonReader reader(window());
    safe_ = prefix_size_;  // nothing of the carried text is read yet
    auto stop = [&](const core::JsonError& e) { return is_cut_short(e) ? Outcome::NeedMore : Outcome::Failed; };
    if (auto begin = reader.begin_array(); !begin) return stop(begin.error());
    if (resume_ == Resume::AfterElement) {
      if (!reader.next_element() || !reader.skip_value()) return Outcome::Failed;
    } else if (resume_ == Resume::Start) {
      safe_ = reader.offset();
      resume_ = Resume::Element;
    }
    while (true) {
      auto more = reader.next_element();
      if (!more) return stop(more.error());
      if (!*more) break;
      if (auto read = read_event(reader, context_, events_); !read) return stop(read.error());
      safe_ = reader.offset();
      resume_ = Resume::AfterElement;
    }
    // Only white space may follow the array, here and in the rest of the file.
    if (!reader.finish()) return Outcome::Failed;
    while (!at_end_) {
      if (!refill({}, size_) || !window_is_blank()) return Outcome::Failed;
    }
    return Outcome::Done;
  }

  bool window_is_blank() const {
    const std::string_view w = window();
    return std::all_of(w.begin(), w.end(), [](char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; });
  }

  std::string_view window() const { return std::string_view(buffer_.get(), size_); }

  // The next window: `prefix`, the current window's text from `carry_from`
  // on, then the next bytes of the file (a window's worth, or as many as the
  // carried text holds, so that a long event is read again only a few times).
  bool refill(std::string_view prefix, std::size_t carry_from) {
    const std::size_t carry = size_ - carry_from;
    const std::size_t kept = prefix.size() + carry;
    const std::size_t want = std::max(window_bytes_, carry);
    if (kept + want + 1 > capacity_) {  // and room for the closing bracket
      capacity_ = std::max(kept + want + 1, 2 * capacity_);
      auto bigger = std::make_unique_for_overwrite<char[]>(capacity_);
      if (carry > 0) std::memcpy(bigger.get() + prefix.size(), buffer_.get() + carry_from, carry);
      buffer_ = std::move(bigger);
    } else if (carry > 0) {
      std::memmove(buffer_.get() + prefix.size(), buffer_.get() + carry_from, carry);
    }
    if (!prefix.empty()) std::memcpy(buffer_.get(), prefix.data(), prefix.size());
    std::size_t got = 0;
    if (const std::size_t left = std::min(want, range_.end - position_); left > 0) {
      auto n = core::read_at(fd_.get(), std::span(buffer_.get() + kept, left), position_);
      if (!n) return false;
      got = *n;
      position_ += got;
    }
    if (got < want) {  // the end of the file or of the range
      at_end_ = true;
      if (range_.closes) buffer_[kept + got++] = ']';
    }
    total_read_ += got;
    size_ = kept + got;
    prefix_size_ = prefix.size();
    return true;
  }

  // Sizes the list once from the events per byte seen so far.
  void reserve_events() {
    // The file's bytes before the carried text: those of the events read.
    const std::size_t consumed = total_read_ - (size_ - prefix_size_);
    if (reserved_ || events_.empty() || consumed == 0) return;
    reserved_ = true;
    const double per_byte = static_cast<double>(events_.size()) / static_cast<double>(consumed);
    const std::size_t bytes = std::max(file_size_, range_.list_for_bytes);
    const auto estimate = static_cast<std::size_t>(per_byte * static_cast<double>(bytes) * 1.02) + 16;
    events_.reserve(std::min(estimate, bytes / 45 + 1));
    advise_large_pages(events_);
  }

  const std::size_t window_bytes_;
  const FileRange range_;
  std::size_t position_ = 0;  // where the next bytes of the file are read
  core::FileDescriptor fd_;
  std::size_t file_size_ = 0;
  bool at_end_ = false;
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
  std::size_t prefix_size_ = 0;
  std::size_t safe_ = 0;            // offset in the window after the last complete event
  std::size_t total_read_ = 0;      // bytes of the file read so far
  Resume resume_ = Resume::Start;
  bool reserved_ = false;
  EventContext context_;
  std::vector<InputEvent> events_;
};

// Cuts the file at `path` into about `count` stretches that each read as an
// array of their own: a later stretch begins at a "{" that starts a line
// (after white space) at or after an even share of the file, and the one
// before it ends before the comma in front of that line. A line start cannot
// lie inside a string (JSON strings hold no raw line break); whether it lies
// between events shows when the stretches parse. None when the file does not
// open as a regular file.
std::optional<std::vector<FileRange>> cut_at_line_starts(const std::filesystem::path& path,
                                                                            std::size_t count) {
  auto file = core::FileDescriptor::open(path, O_RDONLY | O_NONBLOCK | O_NOFOLLOW);
  if (!file) return std::nullopt;
  const auto st = core::file_status(file->get());
  if (!st || !st->is_regular()) return std::nullopt;
  const auto size = static_cast<std::size_t>(st->size);
  std::vector<FileRange> ranges{{0, size, false, false}};
  // Each cut looks at the bytes around its share: a line ends within them
  // unless events are very long, and then there is no cut.
  const std::size_t look = std::clamp<std::size_t>(size / count, 16, 4096);
  std::string block(look, '\0');
  for (std::size_t k = 1; k < count; ++k) {
    const std::size_t share = size / count * k;
    if (share < ranges.back().begin + look) continue;
    const std::size_t from = share - look / 2;
    const auto n = core::read_at(file->get(), std::span(block.data(), look), from);
    if (!n || *n == 0) break;
    const std::string_view bytes(block.data(), *n);
    for (std::size_t line = bytes.find('\n', look / 2); line != std::string_view::npos;
         line = bytes.find('\n', line + 1)) {
      std::size_t open = line + 1;
      while (open < bytes.size() && is_blank(bytes[open])) ++open;
      if (open >= bytes.size()) break;
      if (bytes[open] != '{') continue;
      std::size_t comma = line;
      while (comma > 0 && is_blank(bytes[comma])) --comma;
      if (bytes[comma] != ',') continue;
      ranges.back().end = from + comma;
      ranges.back().closes = true;
      ranges.push_back({from + open, size, true, false});
      break;
    }
  }
  return ranges;
}

// Runs `work(i)` for every i below `count` on at most `workers` threads, the
// caller's one of them, each taking the next i that is left: on a busy
// machine a thread that gets less time then holds up only the piece it is
// on, not a whole share.
template <class Work>
void run_on_threads(std::size_t count, std::size_t workers, Work&& work) {
  std::atomic<std::size_t> next{0};
  auto take = [&] {
    for (std::size_t i = next++; i < count; i = next++) work(i);
  };
  std::vector<std::thread> threads;
  const std::size_t n = std::min(count, std::max<std::size_t>(workers, 1));
  threads.reserve(n);
  for (std::size_t i = 1; i < n; ++i) threads.push_back(core::spawn_named("event chunk", take));
  take();
  for (std::thread& thread : threads) thread.join();
}

// The threads that read one file's pieces, and how many pieces each reads
// on average.
constexpr std::size_t kChunksPerThread = 4;
std::size_t reading_threads() { return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8); }

// Has the kernel back the room for `count` events that `list` holds beyond
// its size with memory, on `threads` threads at once: moving the other
// parts' events there then costs no page faults, which one thread would take
// one by one. Where the kernel cannot do that, the moves take them.
void populate_room(std::vector<InputEvent>& list, std::size_t count, std::size_t threads) {
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  count = std::min(count, list.capacity() - list.size());
  const auto from = (reinterpret_cast<std::uintptr_t>(list.data() + list.size()) + page - 1) / page * page;
  const auto to = reinterpret_cast<std::uintptr_t>(list.data() + list.size() + count) / page * page;
  if (page == 0 || to <= from || threads < 2) return;
  advise_large_pages(list);
  const std::uintptr_t share = ((to - from) / threads + page - 1) / page * page;
  run_on_threads(threads, threads, [&](std::size_t i) {
    const std::uintptr_t begin = from + share * i;
    if (begin >= to) return;
    (void)::madvise(reinterpret_cast<void*>(begin), std::min(share, to - begin), MADV_POPULATE_WRITE);
  });
}

}  // namespace

namespace recording_detail {

std::optional<std::vector<InputEvent>> read_events_windowed(const std::filesystem::path& path, std::size_t window) {
  return StreamingEventReader(window).read(path);
}

std::optional<std::vector<InputEvent>> read_events_in_chunks(const std::filesystem::path& path, std::size_t count) {
  auto ranges = cut_at_line_starts(path, std::max<std::size_t>(count, 1));
  if (!ranges) return std::nullopt;
  const std::size_t n = ranges->size();
  (*ranges)[0].list_for_bytes = ranges->back().end;
  std::vector<std::optional<std::vector<InputEvent>>> parts(n);
  const std::size_t workers = std::min(n, reading_threads());
  run_on_threads(n, workers,
                 [&](std::size_t i) { parts[i] = StreamingEventReader(kEventWindow, (*ranges)[i]).read(path); });

  // The first part grows into the whole list; the others move into their
  // places side by side.
  std::vector<std::size_t> offsets(n + 1, 0);
  for (std::size_t i = 0; i < n; ++i) {
    if (!parts[i]) return std::nullopt;
    offsets[i + 1] = offsets[i] + parts[i]->size();
  }
  std::vector<InputEvent> events = std::move(*parts[0]);
  events.reserve(offsets[n]);
  populate_room(events, offsets[n] - events.size(), workers);
  events.resize(offsets[n]);
  run_on_threads(n - 1, workers, [&](std::size_t i) {
    std::vector<InputEvent>& part = *parts[i + 1];
    std::move(part.begin(), part.end(), events.begin() + static_cast<std::ptrdiff_t>(offsets[i + 1]));
    part = {};
  });
  return events;
}

}  // namespace recording_detail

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
      KR_TRY(read_event(reader, context, out.events));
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
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  const std::size_t threads = reading_threads();
  if (!ec && size >= kChunkedReadingFrom && threads > 1) {
    if (auto events = recording_detail::read_events_in_chunks(path, threads * kChunksPerThread))
      return std::move(*events);
  } else if (auto events = recording_detail::read_events_windowed(path, kEventWindow)) {
    return std::move(*events);
  }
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
