#pragma once
// Pins for the stand-in model files of tests: the model store accepts a file
// only with the length and digest its table pins, and this build's table
// pins the published files, which no test has. A test pins its stand-ins'
// own bytes and hands the table to the store in its settings (`table()`),
// or, where the code under test makes its settings itself (the editor, the
// program), puts it in place of this build's for a while (`ScopedStoreTable`).
//
//   kr::speech::testing::StandInPins pins;
//   pins.add_folder("kokoro-v1.0", KR_TTS_MODEL_DIR);
//   kr::speech::testing::ScopedStoreTable scoped(pins);

#include <deque>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "core/files.hpp"
#include "core/sha256.hpp"
#include "speech/model_files.hpp"

namespace kr::speech::testing {

class StandInPins {
 public:
  StandInPins() = default;
  StandInPins(const StandInPins&) = delete;
  StandInPins& operator=(const StandInPins&) = delete;

  // Pins `place` (as in `PinnedModelFile`) to `bytes`.
  void add(std::string_view place, std::string_view bytes) {
    places_.emplace_back(place);
    digests_.push_back(core::sha256_hex(bytes));
    table_.push_back({places_.back(), digests_.back(), bytes.size()});
  }

  // Pins each file of the model set in `set_folder` ("kokoro-v1.0",
  // "chatterbox-turbo-q4", or "" for the transcription models) that is in
  // `folder` to its bytes there; a file that cannot be read fails the test.
  void add_folder(std::string_view set_folder, const std::filesystem::path& folder) {
    const std::string prefix = set_folder.empty() ? std::string() : std::string(set_folder) + "/";
    for (const PinnedModelFile& file : pinned_model_files()) {
      if (!file.place.starts_with(prefix)) continue;
      const std::string name(file.place.substr(prefix.size()));
      if (set_folder.empty() && name.find('/') != std::string::npos) continue;
      std::error_code error;
      if (!std::filesystem::exists(folder / name, error)) continue;
      auto bytes = core::read_file(folder / name);
      EXPECT_TRUE(bytes) << (folder / name);
      add(file.place, bytes ? *bytes : std::string());
    }
  }

  // The table, valid while these pins live and until the next `add`.
  std::span<const PinnedModelFile> table() const { return table_; }

 private:
  std::deque<std::string> places_;  // a deque: the table's views never move
  std::deque<std::string> digests_;
  std::vector<PinnedModelFile> table_;
};

// Makes a table the one the model store's settings start from while this
// lives, for code under test that makes its settings itself. One at a time;
// the table (or `pins`, with every pin added) must outlive it.
class ScopedStoreTable {
 public:
  explicit ScopedStoreTable(const StandInPins& pins) : table_(pins.table()) { replace_store_pinned_model_files(&table_); }
  explicit ScopedStoreTable(std::span<const PinnedModelFile> table) : table_(table) {
    replace_store_pinned_model_files(&table_);
  }
  ~ScopedStoreTable() { replace_store_pinned_model_files(nullptr); }
  ScopedStoreTable(const ScopedStoreTable&) = delete;
  ScopedStoreTable& operator=(const ScopedStoreTable&) = delete;

 private:
  std::span<const PinnedModelFile> table_;
};

}  // namespace kr::speech::testing
