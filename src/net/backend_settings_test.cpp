#include "net/backend_settings.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/files.hpp"
#include "core/json/json_reader.hpp"
#include "core/testing/scoped_env.hpp"
#include "core/testing/temp_folder.hpp"

namespace kr::net {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kEnvKey = "env.key-0123";
constexpr std::string_view kFileKey = "file.key-4567";
constexpr std::string_view kBuiltKey = "built.key-89ab";
const BackendSettings kBuilt{"https://built.kestrova.test", std::string(kBuiltKey)};
const BackendSettings kPlaceholders{"https://SUPABASE_PROJECT_REF.supabase.co", "SUPABASE_ANON_KEY"};

unsigned mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 0777;
}

// Writes backend.json with `text` and exactly `mode`.
void write_file(const fs::path& path, std::string_view text, unsigned mode) {
  ASSERT_TRUE(core::atomic_write(path, text, mode));
  ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

TEST(BackendSettings, EachSettingComesFromTheEnvironmentElseTheFileElseTheBuild) {
  kr::test::TempFolder folder;
  const fs::path file = folder.path() / "backend.json";
  const std::string shown = core::path_display(file);
  const std::string both = R"({"base_url": "https://file.kestrova.test", "anon_key": "file.key-4567"})";
  const auto refused_address = [](const std::string& where) {
    return "Kestrova does not use the backend address in " + where + ": it must be https:// followed by a host name, "
           "with no path.";
  };
  const auto refused_key = [](const std::string& where) {
    return "Kestrova does not use the backend key in " + where +
           ": it may hold only letters, digits, '.', '_' and '-'.";
  };
  const auto refused_file = [&](const std::string& why) { return "Kestrova does not use " + shown + ": " + why + "."; };

  struct Case {
    std::string_view name;
    std::optional<std::string> env_base_url;
    std::optional<std::string> env_anon_key;
    std::optional<std::string> file_text;  // none: no file
    unsigned file_mode = 0600;
    BackendSettings built = kBuilt;
    Result<BackendSettings> expected;
  };
  const std::vector<Case> cases = {
      {"the build's", {}, {}, {}, 0600, kBuilt, kBuilt},
      {"the file over the build", {}, {}, both, 0600, kBuilt,
       BackendSettings{"https://file.kestrova.test", std::string(kFileKey)}},
      {"the environment over the file", "https://env.kestrova.test", std::string(kEnvKey), both, 0600, kBuilt,
       BackendSettings{"https://env.kestrova.test", std::string(kEnvKey)}},
      {"setting by setting", "https://env.kestrova.test:8443", {}, both, 0600, kBuilt,
       BackendSettings{"https://env.kestrova.test:8443", std::string(kFileKey)}},
      {"a file with the address only", {}, {}, R"({"base_url": "https://file.kestrova.test", "other": [1]})", 0600,
       kBuilt, BackendSettings{"https://file.kestrova.test", std::string(kBuiltKey)}},
      {"a file the environment leaves nothing to is not read", "https://env.kestrova.test", std::string(kEnvKey),
       "not even JSON", 0644, kBuilt, BackendSettings{"https://env.kestrova.test", std::string(kEnvKey)}},
      {"an http address", "http://env.kestrova.test", {}, {}, 0600, kBuilt,
       fail_with(refused_address("KR_BACKEND_BASE_URL"))},
      {"an address with a path", {}, {}, R"({"base_url": "https://file.kestrova.test/functions"})", 0600, kBuilt,
       fail_with(refused_address("\"base_url\" of " + shown))},
      {"a trailing slash", "https://env.kestrova.test/", {}, {}, 0600, kBuilt,
       fail_with(refused_address("KR_BACKEND_BASE_URL"))},
      {"no host", "https://", {}, {}, 0600, kBuilt, fail_with(refused_address("KR_BACKEND_BASE_URL"))},
      {"a refused address is not passed over for the file's", "ftp://env.kestrova.test", {}, both, 0600, kBuilt,
       fail_with(refused_address("KR_BACKEND_BASE_URL"))},
      {"a bad key in the environment", {}, "env key with spaces", {}, 0600, kBuilt,
       fail_with(refused_key("KR_BACKEND_ANON_KEY"))},
      {"a bad key in the file", {}, {}, R"({"anon_key": "file/key"})", 0600, kBuilt,
       fail_with(refused_key("\"anon_key\" of " + shown))},
      {"a bad key in the build", {}, {}, {}, 0600, BackendSettings{"https://built.kestrova.test", ""},
       fail_with(refused_key("the build setting KR_BACKEND_ANON_KEY"))},
      {"a file others can read", {}, {}, both, 0644, kBuilt,
       fail_with(refused_file("other users can read it; make it readable by you alone (chmod 600)"))},
      {"a file its group can read", "https://env.kestrova.test", {}, both, 0640, kBuilt,
       fail_with(refused_file("other users can read it; make it readable by you alone (chmod 600)"))},
      {"a file that is no JSON", {}, {}, "{base_url", 0600, kBuilt,
       fail_with(refused_file("it is not JSON (" + core::parse_json("{base_url").error().display() + ")"))},
      {"a file that holds no object", {}, {}, R"(["https://file.kestrova.test"])", 0600, kBuilt,
       fail_with(refused_file("it holds no JSON object"))},
      {"a member that is not text", {}, {}, R"({"anon_key": 12})", 0600, kBuilt,
       fail_with(refused_file("its \"anon_key\" is not text"))},
      {"nothing configured", {}, {}, {}, 0600, kPlaceholders, fail_with(std::string(kBackendNotConfigured))},
      {"a key alone configures no backend", {}, {}, R"({"anon_key": "file.key-4567"})", 0600, kPlaceholders,
       fail_with(std::string(kBackendNotConfigured))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ignored;
    fs::remove(file, ignored);
    if (c.file_text) write_file(file, *c.file_text, c.file_mode);
    const auto read = read_backend_settings({c.env_base_url, c.env_anon_key, file, c.built});
    ASSERT_EQ(read.has_value(), c.expected.has_value()) << (read ? read->base_url : read.error().text());
    if (read) {
      EXPECT_EQ(read->base_url, c.expected->base_url);
      EXPECT_EQ(read->anon_key, c.expected->anon_key);
      continue;
    }
    EXPECT_EQ(read.error().text(), c.expected.error().text());
    // No sentence holds a key, good or bad.
    for (std::string_view key : {kEnvKey, kFileKey, kBuiltKey, std::string_view("env key with spaces"),
                                 std::string_view("file/key")}) {
      EXPECT_EQ(read.error().text().find(key), std::string::npos) << key;
    }
  }
}

TEST(BackendSettings, AFolderInPlaceOfTheFileAndNoConfigFolder) {
  kr::test::TempFolder folder;
  const fs::path file = folder.path() / "backend.json";
  fs::create_directory(file);
  ::chmod(file.c_str(), 0700);
  const auto read = read_backend_settings({{}, {}, file, kBuilt});
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().text(), "Kestrova does not use " + core::path_display(file) + ": Is a directory.");
  // Without a config folder there is no file to read.
  const auto without = read_backend_settings({{}, {}, std::nullopt, kBuilt});
  ASSERT_TRUE(without);
  EXPECT_EQ(without->base_url, kBuilt.base_url);
}

TEST(BackendSettings, TheProgramsSourcesAreTheTwoVariablesAndTheConfigFolder) {
  kr::test::ScopedEnv base_url("KR_BACKEND_BASE_URL", "https://env.kestrova.test");
  kr::test::ScopedEnv anon_key("KR_BACKEND_ANON_KEY", "");  // empty counts as unset
  const BackendSources sources = program_backend_sources(fs::path("/config/kestrova"));
  EXPECT_EQ(sources.base_url, "https://env.kestrova.test");
  EXPECT_EQ(sources.anon_key, std::nullopt);
  EXPECT_EQ(sources.file, fs::path("/config/kestrova/backend.json"));
  EXPECT_EQ(sources.built.base_url, built_backend_settings().base_url);
  EXPECT_EQ(program_backend_sources(std::nullopt).file, std::nullopt);
}

TEST(BackendSettings, TheSavedFileIsTheOwnersAloneAndReadsBack) {
  kr::test::TempFolder folder;
  const fs::path file = folder.path() / "config" / "kestrova" / "backend.json";
  const BackendSettings saved{"https://self-hosted.example:8443", std::string(kFileKey)};
  ASSERT_TRUE(save_backend_file(saved, file));
  EXPECT_EQ(mode_of(file), 0600u);
  EXPECT_EQ(core::read_file(file).value(),
            "{\n  \"base_url\": \"https://self-hosted.example:8443\",\n  \"anon_key\": \"file.key-4567\"\n}");
  const auto read = read_backend_settings({{}, {}, file, kPlaceholders});
  ASSERT_TRUE(read) << read.error().text();
  EXPECT_EQ(read->base_url, saved.base_url);
  EXPECT_EQ(read->anon_key, saved.anon_key);

  // Saving over a file others could read leaves one they cannot.
  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  ASSERT_TRUE(save_backend_file(saved, file));
  EXPECT_EQ(mode_of(file), 0600u);

  // Refused values are not written.
  const std::string shown = core::path_display(file);
  const auto bad_address = save_backend_file({"http://self-hosted.example", saved.anon_key}, file);
  ASSERT_FALSE(bad_address);
  EXPECT_EQ(bad_address.error().text(), "Kestrova does not use the backend address in \"base_url\" of " + shown +
                                            ": it must be https:// followed by a host name, with no path.");
  const auto bad_key = save_backend_file({saved.base_url, "a key"}, file);
  ASSERT_FALSE(bad_key);
  EXPECT_EQ(bad_key.error().text(), "Kestrova does not use the backend key in \"anon_key\" of " + shown +
                                        ": it may hold only letters, digits, '.', '_' and '-'.");
  EXPECT_EQ(read_backend_settings({{}, {}, file, kPlaceholders})->base_url, saved.base_url);
}

TEST(BackendSettings, ScopedSettingsReplaceTheProgramsWhileTheyLive) {
  kr::test::ScopedEnv base_url("KR_BACKEND_BASE_URL", "https://env.kestrova.test");
  kr::test::ScopedEnv anon_key("KR_BACKEND_ANON_KEY", std::string(kEnvKey));
  // A process that never loaded the program's settings takes the environment's.
  ASSERT_TRUE(backend_settings());
  EXPECT_EQ(backend_settings()->base_url, "https://env.kestrova.test");
  EXPECT_EQ(backend_settings()->anon_key, kEnvKey);
  {
    ScopedBackendSettings outer({"https://outer.test", "a"});
    {
      ScopedBackendSettings inner({"https://inner.test", "b"});
      EXPECT_EQ(backend_settings()->base_url, "https://inner.test");
    }
    EXPECT_EQ(backend_settings()->base_url, "https://outer.test");
    EXPECT_EQ(backend_settings()->anon_key, "a");
    EXPECT_TRUE(backend_available());
    ScopedBackendSettings unconfigured(kPlaceholders);
    ASSERT_FALSE(backend_available());
    EXPECT_EQ(backend_available().error().text(), kBackendNotConfigured);
  }
  EXPECT_EQ(backend_settings()->base_url, "https://env.kestrova.test");
  kr::test::ScopedEnv refused("KR_BACKEND_BASE_URL", "https://env.kestrova.test/path");
  ASSERT_FALSE(backend_available());
  EXPECT_EQ(backend_available().error().text(),
            "Kestrova does not use the backend address in KR_BACKEND_BASE_URL: it must be https:// followed by a "
            "host name, with no path.");
}

}  // namespace
}  // namespace kr::net
