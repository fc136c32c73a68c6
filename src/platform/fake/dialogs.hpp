#pragma once
// Dialogs for tests: each call takes the next prepared answer (a cancel when
// none is left) and remembers what was asked.

#include <deque>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/dialogs.hpp"

namespace kr::platform {

class FakeDialogs final : public Dialogs {
 public:
  using Answer = Result<std::optional<std::filesystem::path>>;

  Answer pick_folder(const FolderDialog& dialog) override {
    folder_dialogs.push_back(dialog);
    return next_answer();
  }
  Answer pick_file(const FileDialog& dialog) override {
    file_dialogs.push_back(dialog);
    return next_answer();
  }
  Answer save_file(const SaveFileDialog& dialog) override {
    save_dialogs.push_back(dialog);
    return next_answer();
  }

  std::deque<Answer> answers;  // taken from the front
  std::vector<FolderDialog> folder_dialogs;
  std::vector<FileDialog> file_dialogs;
  std::vector<SaveFileDialog> save_dialogs;

 private:
  Answer next_answer() {
    if (answers.empty()) return std::nullopt;
    Answer answer = std::move(answers.front());
    answers.pop_front();
    return answer;
  }
};

}  // namespace kr::platform
