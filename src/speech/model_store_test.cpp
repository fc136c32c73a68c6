#include "speech/model_store.hpp"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include "core/log.hpp"
#include "core/sha256.hpp"
#include "core/testing/file_text.hpp"
#include "core/testing/scoped_env.hpp"
#include "core/testing/temp_folder.hpp"
#include "fixtures/https_server.hpp"
#include "platform/testing/user_folders.hpp"
#include "speech/testing/stand_in_pins.hpp"

namespace kr::speech {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::HttpsServer;
using test::Reply;

// Bytes that differ from file to file and from place to place.
std::string pattern(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 4099 + seed * 7919) & 0xff);
  return bytes;
}

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool any_part_file(const fs::path& folder) {
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    if (it->path().extension() == ".part") return true;
  }
  return false;
}

// The size the single-file downloads list for a file whose body never ends.
constexpr std::uint64_t kListedSize = 65536;

// The real service names, routed to one loopback server; the store keeps
// its real addresses.
const std::vector<std::string> kHosts = {"models.kestrova.app", "huggingface.co", "raw.githubusercontent.com"};

// Stand-in contents for the files of a set and the table pinning them, by
// place in the models folder.
struct StandIns {
  std::map<std::string, std::string> contents;  // by place
  std::unique_ptr<speech::testing::StandInPins> pins;

  void add(std::string place, std::string bytes) { contents[std::move(place)] = std::move(bytes); }

  // The table; call once every file is added.
  std::span<const PinnedModelFile> pin() {
    pins = std::make_unique<speech::testing::StandInPins>();
    for (const auto& [place, bytes] : contents) pins->add(place, bytes);
    return pins->table();
  }

  std::uint64_t total() const {
    std::uint64_t sum = 0;
    for (const auto& [place, bytes] : contents) sum += bytes.size();
    return sum;
  }
};

StandIns kokoro_stand_ins() {
  StandIns set;
  unsigned seed = 1;
  for (const auto& file : kokoro_model_files()) {
    set.add("kokoro-v1.0/" + file.relative_name, pattern(1000 + seed * 37, seed));
    ++seed;
  }
  return set;
}

StandIns clone_stand_ins() {
  StandIns set;
  unsigned seed = 20;
  for (const auto& file : clone_model_files()) {
    set.add("chatterbox-turbo-q4/" + file.relative_name, pattern(1500 + seed * 11, seed));
    ++seed;
  }
  return set;
}

// The path of `url` on the server ("https://host/a/b" → "/a/b").
std::string path_of(const std::string& url) { return url.substr(url.find('/', std::string_view("https://").size())); }

class ModelStore : public ::testing::Test {
 protected:
  test::TempFolder temp;
  test::ScopedEnv models{"KR_WHISPER_MODELS", temp.path().string()};
  HttpsServer server{kHosts};
  std::atomic<bool> cancel{false};
};

// One file from two sources: what each answers and how the call ends.
TEST_F(ModelStore, DownloadProcedureTriesSourcesInOrder) {
  const std::string body = pattern(2000, 3);
  const std::string digest = core::sha256_hex(body);
  const std::string first = "https://models.kestrova.app/models-v1/f.bin";
  const std::string second = "https://huggingface.co/repo/f.bin";
  const auto with_length = [&](std::string bytes, std::string length) {
    Reply reply = Reply::bytes(std::move(bytes));
    reply.chunked = true;  // the body ends by itself; the header only announces
    reply.headers.push_back({"Content-Length", std::move(length)});
    return reply;
  };
  Reply cut = Reply::bytes(body);
  cut.cut_after = 1000;

  struct Case {
    std::string name;
    std::optional<Reply> first_reply;  // none: unrouted (404)
    std::optional<Reply> second_reply;
    std::string expected_sha256;
    std::string error;  // "" for success with `body` in place
    std::size_t second_requests;
    std::uint64_t listed = 2000;  // the file's pinned length
  };
  const std::string wrong = core::sha256_hex("something else");
  const std::vector<Case> cases = {
      {"404 then success", std::nullopt, Reply::bytes(body), digest, "", 1},
      {"both fail", std::nullopt, Reply::status_only(500), digest,
       "Could not download the speech model: the download server refused it (status 404).", 1},
      {"cut short", cut, std::nullopt, digest,
       "Could not download the speech model: the connection broke off before the end.", 1},
      {"length with plus", with_length(body, "+2000"), std::nullopt, digest, "", 0},
      // The transport refuses a negative length outright; the next source serves.
      {"negative length", with_length(body, "-1"), Reply::bytes(body), digest, "", 1},
      {"length with unit is none", with_length(body, "2k"), std::nullopt, digest, "", 0},
      {"longer than announced", with_length(body, "1500"), Reply::bytes(body), digest, "", 1},
      {"upper-case digest", Reply::bytes(body), std::nullopt, upper(digest), "", 0},
      // The whole body, but shorter than the file must be.
      {"shorter than listed", Reply::bytes(body), std::nullopt, digest,
       "Could not download the speech model: what arrived is not the published file.", 1, 2001},
      {"mismatch", Reply::bytes(body), Reply::bytes(body), wrong,
       "Could not download the speech model: what arrived is not the published file.", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HttpsServer server(kHosts);
    if (c.first_reply) server.route("GET", path_of(first), *c.first_reply);
    if (c.second_reply) server.route("GET", path_of(second), *c.second_reply);
    const fs::path folder = temp / c.name;
    fs::create_directories(folder);
    const fs::path target = folder / "f.bin";
    std::vector<std::pair<std::uint64_t, std::optional<std::uint64_t>>> reports;
    const auto result = download_model_file(
        {first, second}, target, c.expected_sha256, c.listed, cancel,
        [&](std::uint64_t received, std::optional<std::uint64_t> announced) { reports.emplace_back(received, announced); });
    if (c.error.empty()) {
      ASSERT_TRUE(result) << result.error().message;
      EXPECT_EQ(test::read_text(target), body);
      ASSERT_FALSE(reports.empty());
      EXPECT_EQ(reports.back(), std::make_pair(std::uint64_t{2000}, std::optional<std::uint64_t>(2000)));
    } else {
      ASSERT_FALSE(result);
      // The most telling failure of the sources, and where a copy goes.
      EXPECT_EQ(result.error().message, c.error + " Put f.bin in " + folder.string() + " to use a copy you have.");
      EXPECT_FALSE(fs::exists(target));
    }
    EXPECT_EQ(server.requests_to(path_of(second)).size(), c.second_requests);
    EXPECT_FALSE(any_part_file(folder));
  }
}

TEST_F(ModelStore, ProgressComesEveryMebibyteAndAtTheEnd) {
  const std::string body = pattern((3 << 20) + 12345, 4);
  server.route("GET", "/models-v1/big.bin", Reply::bytes(body));
  std::vector<std::pair<std::uint64_t, std::optional<std::uint64_t>>> reports;
  ASSERT_TRUE(download_model_file({"https://models.kestrova.app/models-v1/big.bin"}, temp / "big.bin",
                                  core::sha256_hex(body), body.size(), cancel,
                                  [&](std::uint64_t received, std::optional<std::uint64_t> announced) {
                                    reports.emplace_back(received, announced);
                                  }));
  ASSERT_GE(reports.size(), 3u);
  std::uint64_t last = 0;
  for (const auto& [received, announced] : reports) {
    EXPECT_LE(received - last, std::uint64_t{1 << 20} + 65536);
    EXPECT_EQ(announced, body.size());
    last = received;
  }
  EXPECT_EQ(reports.back().first, body.size());
  EXPECT_EQ(test::read_text(temp / "big.bin"), body);
}

TEST_F(ModelStore, CancelMidBodyEndsAtOnceWithoutAPartFile) {
  Reply stalls = Reply::bytes(pattern(4000, 5));
  stalls.stall_after = 1000;
  stalls.stall = 10s;
  server.route("GET", "/models-v1/f.bin", stalls);
  server.route("GET", "/f.bin", Reply::bytes("unused"));
  const fs::path target = temp / "f.bin";
  std::thread canceller([&] {
    // Once the first bytes are on disk, the user cancels.
    const auto until = std::chrono::steady_clock::now() + 5s;
    std::error_code error;
    while (std::chrono::steady_clock::now() < until && fs::file_size(model_part_path(target), error) < 1000) {
      std::this_thread::sleep_for(5ms);
    }
    cancel = true;
  });
  const auto started = std::chrono::steady_clock::now();
  const auto result = download_model_file(
      {"https://models.kestrova.app/models-v1/f.bin", "https://huggingface.co/f.bin"}, target,
      core::sha256_hex("x"), kListedSize, cancel, {});
  canceller.join();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "cancelled");
  EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
  EXPECT_TRUE(server.requests_to("/f.bin").empty());
  EXPECT_FALSE(any_part_file(temp.path()));
}

TEST_F(ModelStore, StalledDrippingAndEndlessSourcesFailWithinTheirLimits) {
  Reply stalls = Reply::bytes(pattern(4000, 6));
  stalls.stall_after = 1000;
  stalls.stall = 10s;
  server.route("GET", "/models-v1/stalls.bin", stalls);
  // 40 bytes per second, for ten seconds.
  server.route("GET", "/models-v1/drips.bin", Reply::drip(400, 2, 50ms));
  server.route("GET", "/models-v1/endless.bin", Reply::generated(std::uint64_t{1} << 40, "endless", true));
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"stalls.bin", "the connection broke off before the end"},
      {"drips.bin", "the connection broke off before the end"},
      {"endless.bin", "what arrived is not the published file"},
  };
  for (const auto& [name, why] : cases) {
    SCOPED_TRACE(name);
    const std::string url = "https://models.kestrova.app/models-v1/" + name;
    const auto started = std::chrono::steady_clock::now();
    const auto result = download_model_file({url}, temp / name, core::sha256_hex("x"), kListedSize, cancel, {},
                                            {.low_speed_period = 400ms});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "Could not download the speech model: " + why + ". Put " + name + " in " +
                                          temp.path().string() + " to use a copy you have.");
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
    EXPECT_FALSE(any_part_file(temp.path()));
    EXPECT_FALSE(fs::exists(temp / name));
  }
}

TEST_F(ModelStore, ALinkPlantedAsThePartFileIsNotFollowed) {
  const std::string body = pattern(3000, 9);
  server.route("GET", "/models-v1/f.bin", Reply::bytes(body));
  const fs::path victim = temp / "elsewhere" / "victim.txt";
  const fs::path absent = temp / "elsewhere" / "absent.txt";
  test::write_text(victim, "the victim's own words");
  for (const fs::path& pointed : {victim, absent}) {
    SCOPED_TRACE(pointed.string());
    const fs::path target = temp / "f.bin";
    fs::remove(target);
    fs::create_symlink(pointed, model_part_path(target));
    ASSERT_TRUE(download_model_file({"https://models.kestrova.app/models-v1/f.bin"}, target, core::sha256_hex(body),
                                    body.size(), cancel, {}));
    EXPECT_EQ(test::read_text(target), body);
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_FALSE(fs::exists(fs::symlink_status(model_part_path(target))));
    EXPECT_EQ(test::read_text(victim), "the victim's own words");
    EXPECT_FALSE(fs::exists(absent));
  }
}

TEST_F(ModelStore, ARenameFailureEndsWithoutTheNextSource) {
  const std::string body = pattern(2000, 7);
  server.route("GET", "/models-v1/f.bin", Reply::bytes(body));
  server.route("GET", "/f.bin", Reply::bytes(body));
  const fs::path target = temp / "f.bin";
  fs::create_directories(target / "inside");  // a folder where the file must go
  const auto result = download_model_file({"https://models.kestrova.app/models-v1/f.bin", "https://huggingface.co/f.bin"},
                                          target, core::sha256_hex(body), body.size(), cancel, {});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "Could not save the speech model in " + temp.path().string() + ": Is a directory.");
  EXPECT_TRUE(server.requests_to("/f.bin").empty());
  EXPECT_TRUE(fs::is_directory(target / "inside"));
}

TEST_F(ModelStore, AFileWithoutAPinnedDigestIsNeverFetched) {
  server.route("GET", "/models-v1/f.bin", Reply::bytes("bytes"));
  const auto result =
      download_model_file({"https://models.kestrova.app/models-v1/f.bin"}, temp / "f.bin", "", kListedSize, cancel, {});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "this build has no checksum for f.bin");
  EXPECT_TRUE(server.requests().empty());

  // A set is not begun when one of its missing files has no digest.
  StandIns set = kokoro_stand_ins();
  set.contents.erase("kokoro-v1.0/voices/af_bella.bin");
  const auto kokoro = download_kokoro_files(cancel, {}, {.pinned = set.pin()});
  ASSERT_FALSE(kokoro);
  EXPECT_EQ(kokoro.error().message, "this build has no checksum for voices/af_bella.bin");
  EXPECT_TRUE(server.requests().empty());
  // Nor is a file without a digest used when it is there already.
  test::write_text(temp / "kokoro-v1.0" / "voices" / "af_bella.bin", "put here by hand");
  const auto present = download_kokoro_files(cancel, {}, {.pinned = set.pins->table()});
  ASSERT_FALSE(present);
  EXPECT_EQ(present.error().message, "this build has no checksum for voices/af_bella.bin");
  test::write_text(temp / "ggml-base.bin", "put here by hand");
  const auto whisper = ensure_whisper_model(WhisperModelSize::Base, cancel, {}, {.pinned = set.pins->table()});
  ASSERT_FALSE(whisper);
  EXPECT_EQ(whisper.error().message, "this build has no checksum for ggml-base.bin");
  EXPECT_TRUE(server.requests().empty());
}

TEST(ModelStorePaths, PartFilesReplaceTheExtension) {
  EXPECT_EQ(model_part_path("/m/ggml-base.bin"), fs::path("/m/ggml-base.part"));
  EXPECT_EQ(model_part_path("/m/onnx/language_model_q4.onnx_data"), fs::path("/m/onnx/language_model_q4.part"));
  EXPECT_EQ(model_part_path("/m/onnx/language_model_q4.onnx"), fs::path("/m/onnx/language_model_q4.part"));
  EXPECT_EQ(model_part_path("/m/README"), fs::path("/m/README.part"));
}

TEST_F(ModelStore, KokoroSetFetchesOnlyWhatIsMissingFromTheMirrorFirst) {
  StandIns set = kokoro_stand_ins();
  const auto table = set.pin();
  const fs::path folder = temp / "kokoro-v1.0";
  // Everything but one voice is in place already.
  for (const auto& [place, bytes] : set.contents) {
    if (place != "kokoro-v1.0/voices/af_heart.bin") test::write_text(temp / place, bytes);
  }
  server.route("GET", "/models-v1/kokoro-voices-af_heart.bin",
               Reply::bytes(set.contents["kokoro-v1.0/voices/af_heart.bin"]));
  std::vector<DownloadProgress> reports;
  const auto result =
      download_kokoro_files(cancel, [&](const DownloadProgress& p) { reports.push_back(p); }, {.pinned = table});
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_EQ(*result, folder);
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(test::read_text(folder / "voices" / "af_heart.bin"), set.contents["kokoro-v1.0/voices/af_heart.bin"]);
  ASSERT_FALSE(reports.empty());
  // The set counts by the pinned lengths, here the stand-ins' own.
  EXPECT_EQ(reports.front(), (DownloadProgress{set.total(), set.total()}));
  EXPECT_TRUE(kokoro_model_installed());

  // Complete now: nothing more is fetched or hashed into a download.
  server.clear_requests();
  ASSERT_TRUE(download_kokoro_files(cancel, {}, {.pinned = table}));
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(ModelStore, KokoroSetFallsBackToItsSourcesAndReplacesDamagedFiles) {
  StandIns set = kokoro_stand_ins();
  const auto table = set.pin();
  const fs::path folder = temp / "kokoro-v1.0";
  for (const auto& [place, bytes] : set.contents) test::write_text(temp / place, bytes);
  // Damaged in place: the right name, other bytes.
  test::write_text(folder / "us_gold.json", "not the lexicon");
  // The mirror lacks it; the code host has it.
  server.route("GET", "/hexgrad/misaki/fba1236595f2d2bf21d414ba6e57d25256afada3/misaki/data/us_gold.json",
               Reply::bytes(set.contents["kokoro-v1.0/us_gold.json"]));
  ASSERT_TRUE(download_kokoro_files(cancel, {}, {.pinned = table}));
  EXPECT_EQ(test::read_text(folder / "us_gold.json"), set.contents["kokoro-v1.0/us_gold.json"]);
  EXPECT_EQ(server.requests().size(), 2u);
  EXPECT_EQ(server.requests()[0].path, "/models-v1/kokoro-us_gold.json");
}

TEST_F(ModelStore, AFolderInPlaceOfAFileFailsTheSet) {
  StandIns set = kokoro_stand_ins();
  const auto table = set.pin();
  fs::create_directories(temp / "kokoro-v1.0" / "model.onnx" / "inside");
  server.route("GET", "/models-v1/kokoro-model.onnx", Reply::bytes(set.contents["kokoro-v1.0/model.onnx"]));
  const auto result = download_kokoro_files(cancel, {}, {.pinned = table});
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().message.starts_with("Could not save the voice model in ")) << result.error().message;
  EXPECT_EQ(server.requests().size(), 1u);  // no other source, no further file
  EXPECT_FALSE(kokoro_model_installed());
}

TEST_F(ModelStore, CloneSetResumesAtTheNextMissingFile) {
  StandIns set = clone_stand_ins();
  const auto table = set.pin();
  const std::string repository = "/ResembleAI/chatterbox-turbo-ONNX/resolve/d21799bd0354adb85e348b8a0442a8405110a2cf/";
  for (const auto& [place, bytes] : set.contents) {
    const std::string name = place.substr(std::string_view("chatterbox-turbo-q4/").size());
    if (name != "onnx/embed_tokens_q4.onnx_data") server.route("GET", repository + name, Reply::bytes(bytes));
  }
  const fs::path folder = temp / "chatterbox-turbo-q4";
  const auto first = download_clone_model(cancel, {}, {.pinned = table});
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error().message, "Could not download the voice model: the download server refused it (status 404). "
                                   "Put the missing files in " + folder.string() + " to use copies you have.");
  EXPECT_EQ(server.requests().size(), 5u);
  EXPECT_TRUE(fs::exists(folder / "onnx" / "embed_tokens_q4.onnx"));  // x.onnx first, then x.onnx_data, one ".part"
  EXPECT_FALSE(any_part_file(folder));

  server.clear_requests();
  const std::string data = set.contents["chatterbox-turbo-q4/onnx/embed_tokens_q4.onnx_data"];
  server.route("GET", repository + "onnx/embed_tokens_q4.onnx_data", Reply::bytes(data));
  std::vector<DownloadProgress> reports;
  const auto second =
      download_clone_model(cancel, [&](const DownloadProgress& p) { reports.push_back(p); }, {.pinned = table});
  ASSERT_TRUE(second) << second.error().message;
  EXPECT_EQ(*second, folder);
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 5u);
  EXPECT_EQ(requests[0].path, repository + "onnx/embed_tokens_q4.onnx_data");
  for (const auto& [place, bytes] : set.contents) EXPECT_EQ(test::read_text(temp / place), bytes) << place;
  ASSERT_FALSE(reports.empty());
  std::uint64_t first_five = 0;
  for (const auto& file : clone_model_files({.pinned = table})) {
    first_five += file.size;
    if (file.relative_name == "onnx/embed_tokens_q4.onnx_data") break;
  }
  EXPECT_EQ(reports.front(), (DownloadProgress{first_five, set.total()}));
  EXPECT_EQ(reports.back(), (DownloadProgress{set.total(), set.total()}));
}

TEST_F(ModelStore, TwoThreadsOnOneSetMakeOneDownload) {
  StandIns set = kokoro_stand_ins();
  const auto table = set.pin();
  for (const auto& [place, bytes] : set.contents) {
    if (place != "kokoro-v1.0/model.onnx") test::write_text(temp / place, bytes);
  }
  Reply slow = Reply::bytes(set.contents["kokoro-v1.0/model.onnx"]);
  slow.delay = 200ms;
  server.route("GET", "/models-v1/kokoro-model.onnx", slow);
  std::vector<Result<fs::path>> results(2);
  std::vector<std::thread> threads;
  for (auto& result : results) {
    threads.emplace_back([&] { result = download_kokoro_files(cancel, {}, {.pinned = table}); });
  }
  for (auto& thread : threads) thread.join();
  for (const auto& result : results) EXPECT_TRUE(result) << result.error().message;
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(ModelStore, WhisperModelIsFetchedWhenMissingOfWrongLengthOrDamaged) {
  const std::string body = pattern(5000, 8);
  StandIns digests;
  digests.add("ggml-base.bin", body);
  const ModelStoreSettings settings{.pinned = digests.pin()};
  server.route("GET", "/models-v1/ggml-base.bin", Reply::bytes(body));
  const fs::path path = temp / "ggml-base.bin";

  std::vector<DownloadProgress> reports;
  const auto fetched = ensure_whisper_model(
      WhisperModelSize::Base, cancel, [&](const DownloadProgress& p) { reports.push_back(p); }, settings);
  ASSERT_TRUE(fetched) << fetched.error().message;
  EXPECT_EQ(*fetched, path);
  EXPECT_EQ(test::read_text(path), body);
  EXPECT_EQ(reports.back(), (DownloadProgress{5000, 5000}));
  // In place and intact: used as it is.
  ASSERT_TRUE(ensure_whisper_model(WhisperModelSize::Base, cancel, {}, settings));
  EXPECT_EQ(server.requests().size(), 1u);

  // Another length, or the same length with other bytes: fetched again.
  std::string damaged = body;
  damaged[1000] = static_cast<char>(damaged[1000] ^ 1);
  for (const std::string& in_place : {body + "!", body.substr(0, 4999), damaged}) {
    SCOPED_TRACE(in_place.size());
    test::write_text(path, in_place);
    server.clear_requests();
    ASSERT_TRUE(ensure_whisper_model(WhisperModelSize::Base, cancel, {}, settings));
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(test::read_text(path), body);
  }
}

// A user with no network who has the files already puts them in the models
// folder among the per-user folders: each is found, checked and used, and
// nothing is downloaded.
TEST_F(ModelStore, FilesAlreadyInTheUserModelsFolderAreUsedWithoutADownload) {
  test::ScopedEnv no_variable("KR_WHISPER_MODELS", std::nullopt);
  test::ScopedUserFolders users(temp / "user");
  const fs::path models = temp / "user" / "data" / "kestrova" / "models";
  StandIns set = kokoro_stand_ins();
  for (auto& [place, bytes] : clone_stand_ins().contents) set.add(place, bytes);
  set.add("ggml-base.bin", pattern(3000, 30));
  const ModelStoreSettings settings{.pinned = set.pin()};
  for (const auto& [place, bytes] : set.contents) test::write_text(models / place, bytes);

  const auto whisper = ensure_whisper_model(WhisperModelSize::Base, cancel, {}, settings);
  ASSERT_TRUE(whisper) << whisper.error().message;
  EXPECT_EQ(*whisper, models / "ggml-base.bin");
  const auto kokoro = download_kokoro_files(cancel, {}, settings);
  ASSERT_TRUE(kokoro) << kokoro.error().message;
  EXPECT_EQ(*kokoro, models / "kokoro-v1.0");
  const auto clone = download_clone_model(cancel, {}, settings);
  ASSERT_TRUE(clone) << clone.error().message;
  EXPECT_EQ(*clone, models / "chatterbox-turbo-q4");
  EXPECT_TRUE(server.requests().empty());
  for (const auto& [place, bytes] : set.contents) EXPECT_EQ(test::read_text(models / place), bytes) << place;

  // A copy of another length is not taken for the model: the store goes to
  // the network for it (here nothing answers) and says which file failed.
  test::write_text(models / "ggml-small.bin", "too short");
  set.add("ggml-small.bin", pattern(3000, 31));
  const auto small = ensure_whisper_model(WhisperModelSize::Small, cancel, {}, {.pinned = set.pin()});
  ASSERT_FALSE(small);
  EXPECT_EQ(small.error().message, "Could not download the speech model: the download server refused it (status "
                                   "404). Put ggml-small.bin in " + models.string() + " to use a copy you have.");
  EXPECT_EQ(test::read_text(models / "ggml-small.bin"), "too short");
}

// Without a network: what the user reads is one or two sentences that say
// why, how much is missing and what to do, with no address; the addresses
// and the transport's words are in the log. A file on disk of the right
// length but other bytes is said to be downloaded again.
TEST_F(ModelStore, OfflineDownloadsSayWhyInASentenceAndLogTheAddresses) {
  std::ostringstream log_text;
  const auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(log_text);
  const auto logger = core::logger("kr_transcribe");
  logger->sinks().push_back(sink);
  const spdlog::level::level_enum level = logger->level();
  logger->set_level(spdlog::level::info);
  const ModelStoreSettings offline{.model_server = "https://offline.test/models-v1",
                                   .model_hub = "https://hub.offline.test",
                                   .raw_file_host = "https://raw.offline.test"};

  const std::string body = pattern(5000, 8);
  StandIns kokoro = kokoro_stand_ins();
  kokoro.add("ggml-base.bin", body);
  ModelStoreSettings stand_ins = offline;
  stand_ins.pinned = kokoro.pin();
  // Six of the nine voice model files are in place.
  std::uint64_t still_missing = 0;
  int placed = 0;
  for (const auto& file : kokoro_model_files(stand_ins)) {
    if (placed++ < 6) {
      test::write_text(temp / "kokoro-v1.0" / file.relative_name, kokoro.contents["kokoro-v1.0/" + file.relative_name]);
    } else {
      still_missing += file.size;
    }
  }
  EXPECT_EQ(kokoro_model_on_disk(stand_ins).missing_bytes, still_missing);
  // The right length, other bytes: taken for the model until it is hashed.
  std::string damaged = body;
  damaged[10] = static_cast<char>(damaged[10] ^ 1);
  test::write_text(temp / "ggml-base.bin", damaged);
  EXPECT_TRUE(whisper_model_on_disk(WhisperModelSize::Base, stand_ins).complete());

  const std::string folder = temp.path().string();
  struct Case {
    std::string name;
    std::function<Result<fs::path>()> download;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"the real transcription model, with its size",
       [&] { return ensure_whisper_model(WhisperModelSize::Small, cancel, {}, offline); },
       "Could not download the speech model (488 MB): this computer is offline. Put ggml-small.bin in " + folder +
           " to use a copy you have."},
      {"a set with files in place",
       [&] { return download_kokoro_files(cancel, {}, stand_ins); },
       "Could not download the voice model: this computer is offline. Put the missing files in " + folder +
           "/kokoro-v1.0 to use copies you have."},
      {"a damaged file in place",
       [&] { return ensure_whisper_model(WhisperModelSize::Base, cancel, {}, stand_ins); },
       "Could not download the speech model: this computer is offline. The ggml-base.bin on this computer does not "
       "match the published file and will be downloaded again."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = c.download();
    ASSERT_FALSE(result);
    const std::string& message = result.error().message;
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(message.find("https://"), std::string::npos);
    EXPECT_EQ(message.find("Dns Failed"), std::string::npos);
  }
  logger->flush();
  EXPECT_NE(log_text.str().find("https://offline.test/models-v1/ggml-small.bin: Dns Failed"), std::string::npos)
      << log_text.str();
  EXPECT_NE(log_text.str().find("https://hub.offline.test/"), std::string::npos);
  // Once hashed, the damaged file is known not to match: the panels say it
  // is downloaded again, and count it among what is missing.
  const ModelOnDisk whisper = whisper_model_on_disk(WhisperModelSize::Base, stand_ins);
  EXPECT_EQ(whisper.mismatched, std::vector<std::string>{"ggml-base.bin"});
  EXPECT_EQ(whisper.missing_bytes, 5000u);
  EXPECT_EQ(test::read_text(temp / "ggml-base.bin"), damaged) << "a file that did not match stays until replaced";
  logger->sinks().pop_back();
  logger->set_level(level);
}

TEST_F(ModelStore, FolderErrors) {
  // The models "folder" is a file: nothing can be created beneath it.
  test::write_text(temp / "file", "x");
  test::ScopedEnv models_file("KR_WHISPER_MODELS", (temp / "file").string());
  const auto kokoro = download_kokoro_files(cancel, {});
  ASSERT_FALSE(kokoro);
  EXPECT_TRUE(kokoro.error().message.starts_with("Could not save the voice model in " +
                                                (temp / "file" / "kokoro-v1.0").string() + ": "))
      << kokoro.error().message;
  const auto whisper = ensure_whisper_model(WhisperModelSize::Small, cancel, {});
  ASSERT_FALSE(whisper);
  EXPECT_TRUE(whisper.error().message.starts_with("Could not save the speech model in " + (temp / "file").string() + ": "))
      << whisper.error().message;

  test::ScopedEnv none("KR_WHISPER_MODELS", std::nullopt);
  test::ScopedEnv home("HOME", std::nullopt);
  test::ScopedEnv data("XDG_DATA_HOME", std::nullopt);
  EXPECT_EQ(download_clone_model(cancel, {}).error().message, "no folder for speech models");
  EXPECT_EQ(ensure_whisper_model(WhisperModelSize::Base, cancel, {}).error().message, "no folder for speech models");
  EXPECT_TRUE(server.requests().empty());
}

TEST(ModelStoreTables, WhisperAndCloneFiles) {
  EXPECT_EQ(whisper_model_file_name(WhisperModelSize::Base), "ggml-base.bin");
  EXPECT_EQ(whisper_model_file_name(WhisperModelSize::Small), "ggml-small.bin");
  EXPECT_EQ(whisper_model_bytes(WhisperModelSize::Base), 147951465u);
  EXPECT_EQ(whisper_model_bytes(WhisperModelSize::Small), 487601967u);
  EXPECT_EQ(whisper_model_urls(WhisperModelSize::Small),
            (std::vector<std::string>{"https://models.kestrova.app/models-v1/ggml-small.bin",
                                      "https://huggingface.co/ggerganov/whisper.cpp/resolve/main/ggml-small.bin"}));
  const auto clone = clone_model_files();
  ASSERT_EQ(clone.size(), 9u);
  EXPECT_EQ(clone[6].relative_name, "onnx/language_model_q4.onnx_data");
  EXPECT_EQ(clone[6].source_url,
            "https://huggingface.co/ResembleAI/chatterbox-turbo-ONNX/resolve/d21799bd0354adb85e348b8a0442a8405110a2cf/"
            "onnx/language_model_q4.onnx_data");
  std::uint64_t total = 0;
  for (const auto& file : clone) total += file.size;
  EXPECT_EQ(total, 724919508u);
  EXPECT_EQ(clone_model_download_size(), 724919508u);
  // One pinned place for each of the twenty files of the three sets.
  EXPECT_EQ(pinned_model_files().size(), 2u + kokoro_model_files().size() + clone.size());
}

TEST(ModelStoreTables, TheVariableMovesAllThreeSets) {
  test::TempFolder temp;
  test::ScopedEnv models("KR_WHISPER_MODELS", (temp / "m").string());
  EXPECT_EQ(whisper_model_path(WhisperModelSize::Base), temp / "m" / "ggml-base.bin");
  EXPECT_EQ(kokoro_model_dir(), temp / "m" / "kokoro-v1.0");
  EXPECT_EQ(voice_clone_model_dir(), temp / "m" / "chatterbox-turbo-q4");
}

}  // namespace
}  // namespace kr::speech
