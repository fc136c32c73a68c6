#include "project/recording/compact_values.hpp"

#include <cstring>
#include <new>

namespace kr::project {
namespace {

SharedBlock none_marker{{0}, 0};

char* chars_of(SharedBlock* block) { return reinterpret_cast<char*>(block + 1); }

SharedBlock* allocate(std::size_t payload, std::uint32_t size) {
  void* memory = ::operator new(sizeof(SharedBlock) + payload);
  return new (memory) SharedBlock{{1}, size};
}

// Blocks that carry no count: the empty value (nullptr) and the none marker.
bool counted(const SharedBlock* block) { return block != nullptr && block != &none_marker; }

void retain(SharedBlock* block) {
  if (counted(block)) block->refs.fetch_add(1, std::memory_order_relaxed);
}

void drop(SharedBlock* block) {
  if (counted(block) && block->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    block->~SharedBlock();
    ::operator delete(block);
  }
}

std::uint32_t* offsets_of(SharedBlock* block) { return reinterpret_cast<std::uint32_t*>(block + 1); }

}  // namespace

SharedText::SharedText(std::string_view text) {
  if (text.empty()) return;
  block_ = allocate(text.size(), static_cast<std::uint32_t>(text.size()));
  std::memcpy(chars_of(block_), text.data(), text.size());
}

SharedText::SharedText(const SharedText& other) noexcept : block_(other.block_) { retain(block_); }

SharedText& SharedText::operator=(const SharedText& other) noexcept {
  retain(other.block_);
  drop(block_);
  block_ = other.block_;
  return *this;
}

SharedText& SharedText::operator=(SharedText&& other) noexcept {
  if (this != &other) {
    drop(block_);
    block_ = other.block_;
    other.block_ = nullptr;
  }
  return *this;
}

void SharedText::release() noexcept { drop(block_); }

std::string_view SharedText::view() const noexcept {
  if (!counted(block_)) return {};
  return std::string_view(chars_of(block_), block_->size);
}

SharedBlock* OptionalText::none_block() noexcept { return &none_marker; }

OptionalText& OptionalText::operator=(OptionalText&& other) noexcept {
  if (this != &other) {
    text_ = std::move(other.text_);
    other.text_.block_ = none_block();
  }
  return *this;
}

TextList::TextList(std::span<const std::string_view> texts) {
  if (texts.empty()) return;
  std::size_t bytes = 0;
  for (auto t : texts) bytes += t.size();
  const std::size_t header = (texts.size() + 1) * sizeof(std::uint32_t);
  block_ = allocate(header + bytes, static_cast<std::uint32_t>(texts.size()));
  std::uint32_t* offsets = offsets_of(block_);
  char* chars = reinterpret_cast<char*>(offsets + texts.size() + 1);
  std::uint32_t at = 0;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    offsets[i] = at;
    std::memcpy(chars + at, texts[i].data(), texts[i].size());
    at += static_cast<std::uint32_t>(texts[i].size());
  }
  offsets[texts.size()] = at;
}

TextList::TextList(const TextList& other) noexcept : block_(other.block_) { retain(block_); }

TextList& TextList::operator=(const TextList& other) noexcept {
  retain(other.block_);
  drop(block_);
  block_ = other.block_;
  return *this;
}

TextList& TextList::operator=(TextList&& other) noexcept {
  if (this != &other) {
    drop(block_);
    block_ = other.block_;
    other.block_ = nullptr;
  }
  return *this;
}

void TextList::release() noexcept { drop(block_); }

std::string_view TextList::operator[](std::size_t index) const noexcept {
  const std::uint32_t* offsets = offsets_of(block_);
  const char* chars = reinterpret_cast<const char*>(offsets + block_->size + 1);
  return std::string_view(chars + offsets[index], offsets[index + 1] - offsets[index]);
}

bool operator==(const TextList& a, const TextList& b) noexcept {
  if (a.block_ == b.block_) return true;
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

std::ostream& operator<<(std::ostream& out, const SharedText& text) {
  return out << '"' << text.view() << '"';
}

std::ostream& operator<<(std::ostream& out, const OptionalText& text) {
  if (!text) return out << "none";
  return out << *text;
}

std::ostream& operator<<(std::ostream& out, const TextList& list) {
  out << '[';
  bool first = true;
  for (auto t : list) {
    out << (first ? "" : ", ") << '"' << t << '"';
    first = false;
  }
  return out << ']';
}

std::ostream& operator<<(std::ostream& out, const OptionalF64& value) {
  if (!value) return out << "none";
  return out << *value;
}

}  // namespace kr::project
