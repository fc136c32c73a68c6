#pragma once
// Whole files as text in tests: what a test reads back, and the small files
// it lays out before it starts.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace kr::test {

// The bytes of `file`; empty when it cannot be read.
inline std::string read_text(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes `text` to `file`, making its folder first.
inline void write_text(const std::filesystem::path& file, std::string_view text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace kr::test
