#include "core/testing/watched.hpp"
#include "platform/process.hpp"

#include <signal.h>
#include <unistd.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/testing/temp_folder.hpp"

namespace kr::platform {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

Command sh(std::string script) {
  Command c("/bin/sh");
  c.args_from({"-c"});
  c.arg(std::move(script));
  return c;
}

TEST(Process, CompletesAChildWritingMuchToBothStreams) {
  // 1 MiB to each stream, interleaved: a runner that read one stream only
  // after the other had ended would block forever.
  auto out = run_to_completion(
      sh("i=0; while [ $i -lt 16 ]; do head -c 65536 /dev/zero; head -c 65536 /dev/zero >&2; "
         "i=$((i+1)); done; echo end >&2"));
  ASSERT_TRUE(out) << out.error().message();
  EXPECT_TRUE(out->status.success());
  EXPECT_EQ(out->stdout_bytes.size(), 1u << 20);
  // The error stream keeps only its tail, ending with the last line.
  EXPECT_EQ(out->stderr_bytes.size(), kDefaultStderrTail);
  EXPECT_TRUE(out->stderr_truncated);
  EXPECT_TRUE(out->stderr_bytes.ends_with("end\n"));
}

TEST(Process, ArgumentsReachTheProgramUninterpreted) {
  Command c("/usr/bin/printf");
  c.args_from({"[%s]", "$(echo no); ls *", "a b", ""});
  auto out = run_to_completion(c);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->stdout_bytes, "[$(echo no); ls *][a b][]");
}

TEST(Process, StdinIsTheNullDeviceUnlessFed) {
  auto empty = run_to_completion(Command("/bin/cat"), {.time_limit = 5s});
  ASSERT_TRUE(empty);
  EXPECT_FALSE(empty->timed_out);
  EXPECT_EQ(empty->stdout_bytes, "");

  // Fed input larger than any pipe buffer, echoed back while it is written.
  std::string input(3 << 20, 'x');
  auto echoed = run_to_completion(Command("/bin/cat"), {.input = input, .time_limit = 20s});
  ASSERT_TRUE(echoed);
  EXPECT_EQ(echoed->stdout_bytes.size(), input.size());
}

TEST(Process, EnvironmentAndWorkingFolder) {
  auto c = sh("pwd; echo \"${KR_A-unset} ${HOME-unset}\"");
  c.working_dir = "/tmp";
  c.env = {{"KR_A", "set"}, {"HOME", std::nullopt}};
  auto out = run_to_completion(c);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->stdout_bytes, "/tmp\nset unset\n");
}

// A child asked for private files creates them without group's or others'
// bits, whatever this process's mask; this process's own mask stays.
TEST(Process, PrivateFilesAreTheOwnersAlone) {
  kr::test::TempFolder temp;
  const mode_t old_mask = ::umask(0);
  for (const bool private_files : {true, false}) {
    const fs::path folder = temp.path() / (private_files ? "private" : "open");
    auto c = sh("mkdir folder && echo x > folder/file && umask");
    fs::create_directories(folder);
    c.working_dir = folder;
    c.private_files = private_files;
    auto out = run_to_completion(c);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->stdout_bytes, private_files ? "0077\n" : "0000\n");
    EXPECT_EQ(fs::status(folder / "folder").permissions(), fs::perms(private_files ? 0700 : 0777));
    EXPECT_EQ(fs::status(folder / "folder" / "file").permissions(), fs::perms(private_files ? 0600 : 0666));
  }
  EXPECT_EQ(::umask(old_mask), 0u);
}

TEST(Process, ExitStatusTexts) {
  struct Case {
    const char* script;
    std::string text;
  };
  for (const Case& c : {Case{"exit 0", "exit code: 0"}, Case{"exit 3", "exit code: 3"},
                        Case{"kill -9 $$", "signal: 9 (SIGKILL)"},
                        Case{"kill -15 $$", "signal: 15 (SIGTERM)"}}) {
    auto out = run_to_completion(sh(c.script));
    ASSERT_TRUE(out);
    EXPECT_EQ(out->status.text(), c.text) << c.script;
  }
  EXPECT_EQ(exit_code_text(1), "exit code: 1");
  EXPECT_EQ(exit_code_text(3221225477u), "exit code: 0xc0000005");
  EXPECT_EQ(exit_code_text(0x80000000u), "exit code: 0x80000000");
}

TEST(Process, KillWaitAndTimeLimits) {
  Command sleeper("/bin/sleep");
  sleeper.arg("30");
  auto child = Process::spawn(sleeper);
  ASSERT_TRUE(child);
  auto early = child->wait_for(50ms);
  ASSERT_TRUE(early);
  EXPECT_FALSE(*early);
  ASSERT_TRUE(child->try_wait());
  EXPECT_FALSE(*child->try_wait());
  ASSERT_TRUE(child->kill());
  auto status = child->wait();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->text(), "signal: 9 (SIGKILL)");
  EXPECT_EQ(child->wait().value(), *status);  // waiting again gives the same status
  EXPECT_TRUE(child->kill());                 // and signals nothing

  const auto start = std::chrono::steady_clock::now();
  auto limited = run_to_completion(sleeper, {.time_limit = 200ms});
  ASSERT_TRUE(limited);
  EXPECT_TRUE(limited->timed_out);
  EXPECT_EQ(limited->status.signal, SIGKILL);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

TEST(Process, DroppingAProcessEndsItsChild) {
  Command sleeper("/bin/sleep");
  sleeper.arg("30");
  int pid = -1;
  {
    auto child = Process::spawn(sleeper);
    ASSERT_TRUE(child);
    pid = child->pid();
    ASSERT_EQ(::kill(pid, 0), 0);
  }
  // Killed and reaped: the pid no longer names a process (not even a zombie).
  EXPECT_NE(::kill(pid, 0), 0);
}

TEST(Process, PipesAreNotInheritedByOtherChildren) {
  // An encoder-like child reading its input to the end...
  Command reader("/bin/cat");
  reader.stdin_mode = Stdio::Pipe;
  auto first = Process::spawn(reader);
  ASSERT_TRUE(first);
  // ...and a second child started while the first one's input is open.
  Command sleeper("/bin/sleep");
  sleeper.arg("30");
  auto second = Process::spawn(sleeper);
  ASSERT_TRUE(second);
  // Closing the input ends the first child at once: the second one holds no
  // copy of the pipe's write end.
  first->close_stdin();
  auto status = first->wait_for(test::kEventWaitLimit);
  ASSERT_TRUE(status);
  ASSERT_TRUE(*status);
  EXPECT_TRUE((*status)->success());
}

// Reads that wait for a full pipe give the stream whole and in order: from a
// writer that pauses mid-frame, across many pipes' worth, and up to the end
// of a child that is killed while the read waits.
TEST(Process, FilledReadsGiveTheWholeStream) {
  Command paused("/bin/sh");
  paused.args = {"-c", "printf abc; sleep 0.1; printf defgh"};
  paused.stdout_mode = Stdio::Pipe;
  auto slow = Process::spawn(paused);
  ASSERT_TRUE(slow);
  std::string frame(8, '\0');
  auto frame_bytes = std::as_writable_bytes(std::span(frame.data(), frame.size()));
  EXPECT_EQ(slow->read_stdout_filled(frame_bytes).value(), 8u);
  EXPECT_EQ(frame, "abcdefgh");
  EXPECT_EQ(slow->read_stdout_filled(frame_bytes).value(), 0u);
  EXPECT_TRUE(slow->wait()->success());

  test::TempFolder folder;
  std::string pattern(5'000'000, '\0');
  for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<char>((i * 7919) >> 5);
  const fs::path file = folder.path() / "pattern";
  std::ofstream(file, std::ios::binary).write(pattern.data(), static_cast<std::streamsize>(pattern.size()));
  Command cat("/bin/cat");
  cat.arg(file.string());
  cat.stdout_mode = Stdio::Pipe;
  auto big = Process::spawn(cat);
  ASSERT_TRUE(big);
  std::string read(3'000'000, '\0');
  auto read_bytes = std::as_writable_bytes(std::span(read.data(), read.size()));
  EXPECT_EQ(big->read_stdout_filled(read_bytes).value(), read.size());
  EXPECT_EQ(read, pattern.substr(0, read.size()));
  EXPECT_EQ(big->read_stdout_filled(read_bytes).value(), pattern.size() - read.size());
  EXPECT_EQ(read.substr(0, pattern.size() - read.size()), pattern.substr(read.size()));
  EXPECT_TRUE(big->wait()->success());

  Command silent("/bin/sleep");
  silent.arg("30");
  silent.stdout_mode = Stdio::Pipe;
  auto quiet = Process::spawn(silent);
  ASSERT_TRUE(quiet);
  std::thread killer([&] {
    std::this_thread::sleep_for(100ms);
    (void)quiet->kill();
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(quiet->read_stdout_filled(frame_bytes).value(), 0u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, test::kEventWaitLimit);
  killer.join();
  (void)quiet->wait();
}

TEST(Process, StreamingReadsAndWrites) {
  Command c("/bin/cat");
  c.stdin_mode = Stdio::Pipe;
  c.stdout_mode = Stdio::Pipe;
  auto child = Process::spawn(c);
  ASSERT_TRUE(child);
  ASSERT_TRUE(child->write_stdin(std::string(1000, 'a')));
  child->close_stdin();
  std::string buffer(600, '\0');
  auto bytes = std::as_writable_bytes(std::span(buffer.data(), buffer.size()));
  EXPECT_EQ(child->read_stdout_full(bytes).value(), 600u);
  EXPECT_EQ(child->read_stdout_full(bytes).value(), 400u);
  EXPECT_EQ(child->read_stdout_full(bytes).value(), 0u);
  EXPECT_TRUE(child->wait()->success());

  // A read with a time limit gives up on a silent child.
  Command silent("/bin/sleep");
  silent.arg("30");
  silent.stdout_mode = Stdio::Pipe;
  auto quiet = Process::spawn(silent);
  ASSERT_TRUE(quiet);
  auto nothing = quiet->read_stdout_for(bytes, 50ms);
  ASSERT_TRUE(nothing);
  EXPECT_FALSE(*nothing);
}

TEST(Process, PipesHoldWhatTheCommandAsksForWhereTheSystemAllows) {
  // Below the 1 MiB every pipe gets, at 1 MiB, and a frame of 8 MB (given
  // only to processes that may pass the system's limit; others keep the
  // 1 MiB).
  const std::size_t frame = std::size_t{1920} * 1080 * 4;
  for (const std::size_t asked : {std::size_t{0}, std::size_t{4096}, std::size_t{1} << 20, frame}) {
    Command c("/bin/cat");
    c.stdin_mode = Stdio::Pipe;
    c.stdout_mode = Stdio::Pipe;
    c.pipe_bytes = asked;
    auto child = Process::spawn(c);
    ASSERT_TRUE(child);
    const std::size_t capacity = child->stdin_pipe_capacity();
    if (asked <= std::size_t{1} << 20) {
      EXPECT_EQ(capacity, std::size_t{1} << 20) << asked;
    } else {
      EXPECT_TRUE(capacity == (std::size_t{1} << 20) || (capacity >= asked && capacity < 2 * asked)) << capacity;
    }
    child->close_stdin();
    EXPECT_TRUE(child->wait()->success());
  }
}

TEST(Process, LentBytesArriveUnchanged) {
  Command c("/bin/cat");
  c.stdin_mode = Stdio::Pipe;
  c.stdout_mode = Stdio::Pipe;
  auto child = Process::spawn(c);
  ASSERT_TRUE(child);
  EXPECT_EQ(child->stdin_pipe_capacity(), std::size_t{1} << 20);
  // More than the pipe holds, from memory that is not page-aligned, read
  // back while it is handed over.
  std::string sent(3 * (1 << 20) + 123, '\0');
  for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>(i * 131 % 251);
  std::string received;
  std::thread reader([&] { received = child->read_stdout_to_end().value(); });
  const auto bytes = std::as_bytes(std::span(sent.data(), sent.size()));
  ASSERT_TRUE(child->lend_stdin(bytes.subspan(1)));
  child->close_stdin();
  reader.join();
  EXPECT_EQ(child->stdin_pipe_capacity(), 0u);
  EXPECT_TRUE(received == sent.substr(1));
  EXPECT_TRUE(child->wait()->success());

  auto ended = Process::spawn([] {
    Command t("/bin/true");
    t.stdin_mode = Stdio::Pipe;
    return t;
  }());
  ASSERT_TRUE(ended);
  ASSERT_TRUE(ended->wait());
  auto lent = ended->lend_stdin(bytes);
  ASSERT_FALSE(lent);
  EXPECT_EQ(lent.error(), std::errc::broken_pipe);
}

TEST(Process, WritingToAChildThatEndedIsAnErrorNotASignal) {
  Command c("/bin/true");
  c.stdin_mode = Stdio::Pipe;
  auto child = Process::spawn(c);
  ASSERT_TRUE(child);
  ASSERT_TRUE(child->wait());
  auto written = child->write_stdin(std::string(1 << 20, 'x'));
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), std::errc::broken_pipe);
}

TEST(Process, StartFailures) {
  auto missing = Process::spawn(Command("/nonexistent/tool"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), std::errc::no_such_file_or_directory);

  const test::TempFolder temp;
  const fs::path& dir = temp.path();
  std::ofstream(dir / "plain") << "not a program\n";
  auto not_executable = Process::spawn(Command(dir / "plain"));
  ASSERT_FALSE(not_executable);
  EXPECT_EQ(not_executable.error(), std::errc::permission_denied);
}

TEST(Process, ExecutableSearch) {
  const test::TempFolder temp;
  const fs::path& dir = temp.path();
  for (auto* sub : {"a", "b", "c", "d"}) fs::create_directories(dir / sub);
  auto make = [&](const fs::path& p, bool executable) {
    std::ofstream(p) << "#!/bin/sh\n";
    fs::permissions(p, executable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
  };
  make(dir / "a" / "tool", false);         // not executable: skipped
  fs::create_directories(dir / "b" / "tool");  // a folder: skipped
  make(dir / "c" / "tool", true);
  make(dir / "d" / "tool", true);
  const std::string a = (dir / "a").string(), b = (dir / "b").string(), c = (dir / "c").string(),
                    d = (dir / "d").string();

  EXPECT_EQ(find_executable_on_path("tool", a + ":" + b + ":" + c + ":" + d), dir / "c" / "tool");
  EXPECT_EQ(find_executable_on_path("tool", "::" + d + ":" + c), dir / "d" / "tool");
  EXPECT_EQ(find_executable_on_path("tool", a + ":" + b), std::nullopt);
  EXPECT_EQ(find_executable_on_path("tool", ""), std::nullopt);
  EXPECT_EQ(find_executable_on_path("c/tool", dir.string()), std::nullopt);
  // Relative folders (the working folder among them) are never searched.
  const fs::path cwd = fs::current_path();
  fs::current_path(dir / "c");
  EXPECT_EQ(find_executable_on_path("tool", ".:"), std::nullopt);
  fs::current_path(cwd);
}

// Collects the lines a sink is given, from the draining thread.
struct LineLog {
  std::mutex mutex;
  std::vector<std::string> lines;
  StderrLineSink sink() {
    return [this](std::string_view line) {
      std::lock_guard lock(mutex);
      lines.emplace_back(line);
    };
  }
  std::vector<std::string> copy() {
    std::lock_guard lock(mutex);
    return lines;
  }
};

TEST(Process, ErrorStreamLinesReachTheSink) {
  struct Case {
    const char* script;  // printf format written to the error stream
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {R"(one\r\ntwo\n\nthree)", {"one", "two", "", "three"}},
      {R"(a\n)", {"a"}},
      {"", {}},
      {R"(\n\n)", {"", ""}},
      // Only the carriage return right before a line feed goes.
      {R"(x\ry\r\r\nz\r)", {"x\ry\r", "z\r"}},
      // Bytes that are not UTF-8 pass as they are.
      {R"(\377\376 bad\n)", {"\xff\xfe bad"}},
  };
  for (const Case& c : cases) {
    LineLog log;
    Command command = sh(std::string("printf '") + c.script + "' >&2");
    command.stderr_line_sink = log.sink();
    auto out = run_to_completion(command);
    ASSERT_TRUE(out);
    EXPECT_EQ(log.copy(), c.lines) << c.script;
  }
}

TEST(Process, SinkSeesLinesAsTheyComeAndTheTailIsStillKept) {
  // 4000 numbered lines (well over the pipe's size) and one long line cut
  // into pieces, then a line the sink must see while the child still runs.
  LineLog log;
  Command command = sh(
      "i=0; while [ $i -lt 4000 ]; do echo \"line $i of the error stream\" >&2; i=$((i+1)); done; "
      "head -c 150000 /dev/zero | tr '\\0' x >&2; echo >&2; echo ready >&2; read x");
  command.stdin_mode = Stdio::Pipe;
  command.stderr_mode = Stdio::Pipe;
  command.stderr_line_sink = log.sink();
  auto child = Process::spawn(command);
  ASSERT_TRUE(child);
  const auto deadline = std::chrono::steady_clock::now() + kr::test::kEventWaitLimit;
  while ((log.copy().empty() || log.copy().back() != "ready") && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(5ms);
  auto running = child->try_wait();
  ASSERT_TRUE(running);
  EXPECT_FALSE(*running);  // the child waits on its input
  child->close_stdin();
  ASSERT_TRUE(child->wait());
  const std::string tail = child->finish_stderr();

  const auto lines = log.copy();
  ASSERT_EQ(lines.size(), 4000u + 3u + 1u);
  for (int i = 0; i < 4000; ++i) ASSERT_EQ(lines[i], "line " + std::to_string(i) + " of the error stream");
  EXPECT_EQ(lines[4000], std::string(kStderrLineLimit, 'x'));
  EXPECT_EQ(lines[4001], std::string(kStderrLineLimit, 'x'));
  EXPECT_EQ(lines[4002], std::string(150000 - 2 * kStderrLineLimit, 'x'));
  EXPECT_EQ(lines[4003], "ready");
  EXPECT_EQ(tail.size(), kDefaultStderrTail);
  EXPECT_TRUE(tail.ends_with("x\nready\n"));
}

TEST(Process, DroppingAnEndedChildStillDeliversItsLastLines) {
  // The owner waits for the child but never finishes the error stream.
  LineLog log;
  {
    Command command = sh("echo first >&2; echo last >&2");
    command.stderr_mode = Stdio::Pipe;
    command.stderr_line_sink = log.sink();
    auto child = Process::spawn(command);
    ASSERT_TRUE(child);
    ASSERT_TRUE(child->wait());
  }
  EXPECT_EQ(log.copy(), (std::vector<std::string>{"first", "last"}));
}

// When this test program is started with KR_PROCESS_PROBE set, it starts
// three sleepers through the runner before any test runs: one plainly, one
// from a thread that has ended since, one that outlives the program; it
// prints their process ids on a line and waits to be killed.
[[maybe_unused]] const bool kChildrenProbe = [] {
  if (!std::getenv("KR_PROCESS_PROBE")) return false;
  auto sleeper = [](bool outlives) {
    Command command("/bin/sleep");
    command.arg("60");
    command.outlives_program = outlives;
    auto child = Process::spawn(command);
    if (!child) std::_Exit(2);
    return new Process(std::move(*child));  // never destroyed: the probe is killed
  };
  Process* plain = sleeper(false);
  Process* from_thread = nullptr;
  std::thread([&] { from_thread = sleeper(false); }).join();
  Process* outliving = sleeper(true);
  std::printf("%d %d %d\n", plain->pid(), from_thread->pid(), outliving->pid());
  std::fflush(stdout);
  while (true) ::pause();
}();

// 'R', 'S', 'Z' ... of process `pid`; 0 once it is gone.
char process_state(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t close = text.rfind(')');
  return close == std::string::npos || close + 2 >= text.size() ? 0 : text[close + 2];
}

bool has_ended(int pid) {
  const char state = process_state(pid);
  return state == 0 || state == 'Z' || state == 'X';
}

TEST(Process, ChildrenEndWithTheProgramUnlessTheyOutliveIt) {
  auto self = current_executable();
  ASSERT_TRUE(self);
  Command probe(*self);
  probe.env.emplace_back("KR_PROCESS_PROBE", "1");
  probe.stdout_mode = Stdio::Pipe;
  auto program = Process::spawn(probe);
  ASSERT_TRUE(program);
  std::string line;
  char c = 0;
  while (line.size() < 64) {
    auto n = program->read_stdout(std::as_writable_bytes(std::span(&c, 1)));
    if (!n || *n == 0 || c == '\n') break;
    line += c;
  }
  int plain = 0, from_thread = 0, outliving = 0;
  ASSERT_EQ(std::sscanf(line.c_str(), "%d %d %d", &plain, &from_thread, &outliving), 3) << line;
  // A child started from a thread lives on after that thread has ended.
  EXPECT_FALSE(has_ended(from_thread));

  ASSERT_TRUE(program->kill());
  ASSERT_TRUE(program->wait());
  const auto deadline = std::chrono::steady_clock::now() + kr::test::kEventWaitLimit;
  while ((!has_ended(plain) || !has_ended(from_thread)) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(has_ended(plain));
  EXPECT_TRUE(has_ended(from_thread));
  EXPECT_FALSE(has_ended(outliving));
  ::kill(outliving, SIGKILL);
}

TEST(Process, CurrentExecutableAndDisplay) {
  auto self = current_executable();
  ASSERT_TRUE(self);
  EXPECT_EQ(self->filename(), "kr_platform_tests");

  Command c("/usr/bin/ffmpeg");
  c.args_from({"-i", "my file.mp4", "it's", "-"});
  EXPECT_EQ(c.display(), "/usr/bin/ffmpeg -i 'my file.mp4' 'it'\\''s' -");
}

}  // namespace
}  // namespace kr::platform
