// Dialogs on Linux: zenity (GTK) or kdialog (KDE), run from an argument
// vector; the picked path comes back on their standard output.

#include "platform/dialogs.hpp"

#include <cctype>
#include <cstdlib>
#include <string>

#include "platform/process.hpp"

namespace kr::platform {
namespace {

namespace fs = std::filesystem;

enum class DialogProgram { Zenity, Kdialog };

struct FoundProgram {
  DialogProgram kind;
  fs::path path;
};

std::optional<FoundProgram> find_dialog_program() {
  const char* search = std::getenv("PATH");
  const std::string_view search_path = search ? search : "";
  if (auto zenity = find_executable_on_path("zenity", search_path)) return FoundProgram{DialogProgram::Zenity, *zenity};
  if (auto kdialog = find_executable_on_path("kdialog", search_path))
    return FoundProgram{DialogProgram::Kdialog, *kdialog};
  return std::nullopt;
}

std::string upper_ascii(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// "*.mov *.MOV *.mp4 *.MP4": GTK's patterns match letter case exactly.
std::string filter_patterns(const FileFilter& filter) {
  std::string patterns;
  for (const std::string& extension : filter.extensions) {
    for (const std::string& form : {extension, upper_ascii(extension)}) {
      if (!patterns.empty()) patterns += ' ';
      patterns += "*." + form;
    }
  }
  return patterns;
}

// What the dialog is for.
enum class DialogKind { Folder, OpenFile, SaveFile };

// Where the dialog starts: inside `start` (a trailing separator says so to
// zenity), on `default_name` when one is given.
std::string start_text(const std::optional<fs::path>& start, const std::string& default_name, bool trailing) {
  if (!default_name.empty()) return start ? (*start / default_name).string() : default_name;
  if (!start) return {};
  return trailing ? (*start / "").string() : start->string();
}

Command zenity_command(const fs::path& program, const std::string& title, const std::string& start, DialogKind kind,
                       const std::vector<FileFilter>& filters) {
  Command command(program);
  command.arg("--file-selection");
  if (kind == DialogKind::Folder) command.arg("--directory");
  if (kind == DialogKind::SaveFile) command.args_from({"--save", "--confirm-overwrite"});
  if (!title.empty()) command.arg("--title=" + title);
  if (!start.empty()) command.arg("--filename=" + start);
  for (const FileFilter& filter : filters) command.arg("--file-filter=" + filter.name + " | " + filter_patterns(filter));
  return command;
}

// kdialog's save dialog asks before replacing a file by itself.
Command kdialog_command(const fs::path& program, const std::string& title, const std::string& start, DialogKind kind,
                        const std::vector<FileFilter>& filters) {
  Command command(program);
  if (!title.empty()) command.args_from({"--title"}).arg(title);
  const bool folder = kind == DialogKind::Folder;
  command.arg(folder ? "--getexistingdirectory"
              : kind == DialogKind::SaveFile ? "--getsavefilename"
                                             : "--getopenfilename");
  command.arg(start);
  if (!folder && !filters.empty()) {
    // Qt's form: "Video (*.mov *.mp4 *.m4v)", groups separated by ";;".
    std::string text;
    for (const FileFilter& filter : filters) {
      if (!text.empty()) text += ";;";
      text += filter.name + " (" + filter_patterns(filter) + ")";
    }
    command.arg(std::move(text));
  }
  return command;
}

// Runs the dialog: exit 0 with a path is a pick, exit 1 a cancel (both
// programs' convention), anything else a failure.
Result<std::optional<fs::path>> run_dialog(Command command, std::string_view program_name) {
  command.stdin_mode = Stdio::Null;
  auto output = run_to_completion(std::move(command));
  if (!output) {
    return fail_with("The " + std::string(program_name) + " dialog could not be started: " + output.error().message() +
                     ".");
  }
  if (output->status.kind == ExitStatus::Kind::Exited && output->status.code == 1) return std::nullopt;
  if (!output->status.success()) {
    std::string detail = output->stderr_bytes;
    while (!detail.empty() && std::isspace(static_cast<unsigned char>(detail.back()))) detail.pop_back();
    return fail_with("The " + std::string(program_name) + " dialog failed (" + output->status.text() +
                     (detail.empty() ? "" : ": " + detail) + ").");
  }
  std::string picked = std::move(output->stdout_bytes);
  if (!picked.empty() && picked.back() == '\n') picked.pop_back();
  if (picked.empty()) return std::nullopt;
  return fs::path(std::move(picked));
}

class DesktopDialogs final : public Dialogs {
 public:
  Result<std::optional<fs::path>> pick_folder(const FolderDialog& dialog) override {
    return show(dialog.title, dialog.start_folder, {}, DialogKind::Folder, {});
  }
  Result<std::optional<fs::path>> pick_file(const FileDialog& dialog) override {
    return show(dialog.title, dialog.start_folder, {}, DialogKind::OpenFile, dialog.filters);
  }
  Result<std::optional<fs::path>> save_file(const SaveFileDialog& dialog) override {
    return show(dialog.title, dialog.start_folder, dialog.default_name, DialogKind::SaveFile, dialog.filters);
  }

 private:
  static Result<std::optional<fs::path>> show(const std::string& title, const std::optional<fs::path>& start,
                                              const std::string& default_name, DialogKind kind,
                                              const std::vector<FileFilter>& filters) {
    auto program = find_dialog_program();
    if (!program) return fail_with(std::string(kNoDialogProgram));
    if (program->kind == DialogProgram::Zenity) {
      return run_dialog(zenity_command(program->path, title, start_text(start, default_name, true), kind, filters),
                        "zenity");
    }
    return run_dialog(kdialog_command(program->path, title, start_text(start, default_name, false), kind, filters),
                      "kdialog");
  }
};

}  // namespace

Dialogs& system_dialogs() {
  static DesktopDialogs dialogs;
  return dialogs;
}

}  // namespace kr::platform
