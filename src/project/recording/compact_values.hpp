#pragma once
// Small value types for records that a recording holds by the hundred
// thousand (input events). Each is one machine word wide, so that a long event
// list costs less memory than the text it was read from:
//   SharedText    an immutable text; copies share one reference-counted block
//   OptionalText  none or a SharedText
//   TextList      an immutable list of texts, shared like SharedText
//   OptionalF64   none or a 64-bit float, like std::optional<double>
// All are plain values: copies may be kept, passed to other threads and
// dropped in any order.

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

namespace kr::project {

// The shared block behind SharedText and TextList: a reference count followed
// by the payload.
struct SharedBlock {
  std::atomic<std::uint32_t> refs;
  std::uint32_t size;  // bytes of text, or number of texts of a list
};

class OptionalText;

class SharedText {
 public:
  // The empty text (no allocation).
  SharedText() noexcept = default;
  explicit SharedText(std::string_view text);
  SharedText(const SharedText& other) noexcept;
  SharedText(SharedText&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
  SharedText& operator=(const SharedText& other) noexcept;
  SharedText& operator=(SharedText&& other) noexcept;
  ~SharedText() { release(); }

  std::string_view view() const noexcept;
  operator std::string_view() const noexcept { return view(); }
  std::string str() const { return std::string(view()); }
  bool empty() const noexcept { return view().empty(); }
  std::size_t size() const noexcept { return view().size(); }

  friend bool operator==(const SharedText& a, const SharedText& b) noexcept {
    return a.block_ == b.block_ || a.view() == b.view();
  }
  friend bool operator==(const SharedText& a, std::string_view b) noexcept { return a.view() == b; }

 private:
  friend class OptionalText;
  explicit SharedText(SharedBlock* block) noexcept : block_(block) {}
  void release() noexcept;

  // nullptr is the empty text; OptionalText uses a marker block for none.
  SharedBlock* block_ = nullptr;
};

class OptionalText {
 public:
  OptionalText() noexcept : text_(none_block()) {}
  OptionalText(std::nullopt_t) noexcept : OptionalText() {}
  OptionalText(SharedText text) noexcept : text_(std::move(text)) {}
  explicit OptionalText(std::string_view text) : text_(text) {}
  OptionalText(const OptionalText&) noexcept = default;
  OptionalText(OptionalText&& other) noexcept : text_(std::move(other.text_)) {
    other.text_.block_ = none_block();
  }
  OptionalText& operator=(const OptionalText&) noexcept = default;
  OptionalText& operator=(OptionalText&& other) noexcept;

  bool has_value() const noexcept { return text_.block_ != none_block(); }
  explicit operator bool() const noexcept { return has_value(); }
  // The text; the value must be present.
  const SharedText& operator*() const noexcept { return text_; }
  const SharedText* operator->() const noexcept { return &text_; }
  std::optional<std::string_view> view() const {
    return has_value() ? std::optional<std::string_view>(text_.view()) : std::nullopt;
  }

  friend bool operator==(const OptionalText& a, const OptionalText& b) noexcept {
    return a.has_value() == b.has_value() && (!a.has_value() || a.text_ == b.text_);
  }
  friend bool operator==(const OptionalText& a, std::nullopt_t) noexcept { return !a.has_value(); }
  friend bool operator==(const OptionalText& a, std::string_view b) noexcept {
    return a.has_value() && a.text_ == b;
  }

 private:
  static SharedBlock* none_block() noexcept;
  SharedText text_;
};

class TextList {
 public:
  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = std::string_view;

    iterator() = default;
    std::string_view operator*() const { return (*list_)[index_]; }
    iterator& operator++() { ++index_; return *this; }
    iterator operator++(int) { auto old = *this; ++index_; return old; }
    friend bool operator==(const iterator& a, const iterator& b) { return a.index_ == b.index_; }

   private:
    friend class TextList;
    iterator(const TextList* list, std::size_t index) : list_(list), index_(index) {}
    const TextList* list_ = nullptr;
    std::size_t index_ = 0;
  };

  // The empty list (no allocation).
  TextList() noexcept = default;
  explicit TextList(std::span<const std::string_view> texts);
  TextList(std::initializer_list<std::string_view> texts)
      : TextList(std::span<const std::string_view>(texts.begin(), texts.size())) {}
  TextList(const TextList& other) noexcept;
  TextList(TextList&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
  TextList& operator=(const TextList& other) noexcept;
  TextList& operator=(TextList&& other) noexcept;
  ~TextList() { release(); }

  std::size_t size() const noexcept { return block_ ? block_->size : 0; }
  bool empty() const noexcept { return size() == 0; }
  // The text at `index`, which must be below size().
  std::string_view operator[](std::size_t index) const noexcept;
  iterator begin() const { return iterator(this, 0); }
  iterator end() const { return iterator(this, size()); }

  friend bool operator==(const TextList& a, const TextList& b) noexcept;

 private:
  void release() noexcept;
  // Layout after the header: size + 1 offsets (std::uint32_t), then the texts.
  SharedBlock* block_ = nullptr;
};

class OptionalF64 {
 public:
  constexpr OptionalF64() noexcept = default;
  constexpr OptionalF64(std::nullopt_t) noexcept {}
  OptionalF64(double value) noexcept : bits_(std::bit_cast<std::uint64_t>(value)) {
    if (bits_ == kNoneBits) bits_ = std::bit_cast<std::uint64_t>(std::numeric_limits<double>::quiet_NaN());
  }
  OptionalF64(std::optional<double> value) noexcept {
    if (value) *this = OptionalF64(*value);
  }

  bool has_value() const noexcept { return bits_ != kNoneBits; }
  explicit operator bool() const noexcept { return has_value(); }
  // The value; it must be present.
  double operator*() const noexcept { return std::bit_cast<double>(bits_); }
  double value_or(double fallback) const noexcept { return has_value() ? **this : fallback; }
  operator std::optional<double>() const noexcept {
    return has_value() ? std::optional<double>(**this) : std::nullopt;
  }

  friend bool operator==(const OptionalF64& a, const OptionalF64& b) noexcept {
    if (!a.has_value() || !b.has_value()) return a.has_value() == b.has_value();
    return *a == *b;
  }
  friend bool operator==(const OptionalF64& a, std::nullopt_t) noexcept { return !a.has_value(); }
  friend bool operator==(const OptionalF64& a, double b) noexcept { return a.has_value() && *a == b; }

 private:
  // A NaN with a payload of its own marks none; a value with these bits is
  // stored as the ordinary quiet NaN instead.
  static constexpr std::uint64_t kNoneBits = 0x7FF4'6E6F'6E65'0001ull;
  std::uint64_t bits_ = kNoneBits;
};

// Test output.
std::ostream& operator<<(std::ostream& out, const SharedText& text);
std::ostream& operator<<(std::ostream& out, const OptionalText& text);
std::ostream& operator<<(std::ostream& out, const TextList& list);
std::ostream& operator<<(std::ostream& out, const OptionalF64& value);

}  // namespace kr::project
