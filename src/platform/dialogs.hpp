#pragma once
// The desktop's own dialogs for picking a folder or a file, and for naming a
// file to save. Each call shows a modal dialog and blocks the calling thread
// until the user closes it.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace kr::platform {

// A named group of file extensions the file dialog offers ("Video": mov, mp4,
// m4v). Extensions are given without their dot; the dialog matches them in
// lower and in upper case.
struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;
};

struct FolderDialog {
  std::string title;  // empty: the dialog's own
  std::optional<std::filesystem::path> start_folder;
};

struct FileDialog {
  std::string title;  // empty: the dialog's own
  std::optional<std::filesystem::path> start_folder;
  std::vector<FileFilter> filters;  // empty: any file
};

// A file to be written: the dialog starts on `default_name` (in
// `start_folder` when set) and asks before a chosen file that exists is
// replaced.
struct SaveFileDialog {
  std::string title;  // empty: the dialog's own
  std::optional<std::filesystem::path> start_folder;
  std::string default_name;
  std::vector<FileFilter> filters;  // offered in this order; empty: any file
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;

  // The folder the user picked, nullopt when the dialog was cancelled.
  // Errors: no dialog can be shown here, or the dialog failed.
  virtual Result<std::optional<std::filesystem::path>> pick_folder(const FolderDialog& dialog) = 0;
  // The existing file the user picked for opening, nullopt when cancelled.
  virtual Result<std::optional<std::filesystem::path>> pick_file(const FileDialog& dialog) = 0;
  // The path the user chose to save to (it may not exist yet; the user has
  // agreed to replace it when it does), nullopt when cancelled. The name is
  // the user's: no extension is added.
  virtual Result<std::optional<std::filesystem::path>> save_file(const SaveFileDialog& dialog) = 0;
};

// Why no dialog shows on a desktop without a dialog program.
inline constexpr std::string_view kNoDialogProgram =
    "No file dialog can be shown: neither zenity nor kdialog is installed. Install zenity (sudo apt install zenity) and try again.";

// The desktop's dialogs. On Linux the `zenity` program, else `kdialog`,
// looked up on PATH at each call; with neither every call fails with
// `kNoDialogProgram`.
Dialogs& system_dialogs();

}  // namespace kr::platform
