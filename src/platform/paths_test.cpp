#include "platform/paths.hpp"

#include <gtest/gtest.h>

#include "core/testing/scoped_env.hpp"
#include "core/testing/temp_folder.hpp"
#include "platform/testing/user_folders.hpp"

namespace kr::platform {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;

TEST(UserFolders, FollowTheXdgVariables) {
  test::TempFolder root;
  test::ScopedUserFolders scoped(root.path());
  const UserFolders f = user_folders();
  EXPECT_EQ(f.home, root / "home");
  EXPECT_EQ(f.config, root / "config" / "kestrova");
  EXPECT_EQ(f.data, root / "data" / "kestrova");
  EXPECT_EQ(f.cache, root / "cache" / "kestrova");
  EXPECT_EQ(f.data_home, root / "data");
  EXPECT_EQ(f.recordings, root / "data" / "kestrova" / "Recordings");
  EXPECT_EQ(f.models, root / "data" / "kestrova" / "models");
  EXPECT_EQ(f.music_library_file, root / "data" / "kestrova" / "music-library.json");
  EXPECT_EQ(f.music_favorites, root / "data" / "kestrova" / "music-favorites");
  EXPECT_EQ(f.own_voices, root / "data" / "kestrova" / "my-voice-local");
  EXPECT_EQ(f.projects, root / "home" / "Documents" / "Kestrova Projects");
  EXPECT_EQ(f.presets, root / "home" / "Documents" / "Kestrova Presets");
  EXPECT_FALSE(fs::exists(root / "home")) << "the table creates nothing";
}

TEST(UserFolders, UnsetEmptyOrRelativeVariablesFallBackUnderHome) {
  test::TempFolder root;
  test::ScopedUserFolders scoped(root.path());
  ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
  ScopedEnv data("XDG_DATA_HOME", "");
  ScopedEnv cache("XDG_CACHE_HOME", "relative/cache");
  const UserFolders f = user_folders();
  EXPECT_EQ(f.config, root / "home" / ".config" / "kestrova");
  EXPECT_EQ(f.data, root / "home" / ".local/share" / "kestrova");
  EXPECT_EQ(f.cache, root / "home" / ".cache" / "kestrova");
}

TEST(UserFolders, WithoutHomeOnlyAbsoluteXdgFoldersRemain) {
  test::TempFolder root;
  test::ScopedUserFolders scoped(root.path());
  for (const std::optional<std::string>& home : {std::optional<std::string>(), std::optional<std::string>("")}) {
    ScopedEnv unset_home("HOME", home);
    ScopedEnv cache("XDG_CACHE_HOME", std::nullopt);
    const UserFolders f = user_folders();
    EXPECT_FALSE(f.home);
    EXPECT_FALSE(f.documents);
    EXPECT_FALSE(f.projects);
    EXPECT_FALSE(f.presets);
    EXPECT_FALSE(f.cache);
    EXPECT_EQ(f.data, root / "data" / "kestrova");
    EXPECT_EQ(f.recordings, root / "data" / "kestrova" / "Recordings");
  }
}

TEST(UserFolders, AMissingHomeIsFilledFromThePasswdEntry) {
  test::TempFolder root;
  for (const std::optional<std::string>& home : {std::optional<std::string>(), std::optional<std::string>("")}) {
    ScopedEnv unset_home("HOME", home);
    {
      test::ScopedPasswdHome entry(root / "pw");
      EXPECT_TRUE(fill_home_from_passwd());
      EXPECT_EQ(user_folders().home, root / "pw");
      EXPECT_FALSE(fill_home_from_passwd()) << "a HOME that is set stays";
      EXPECT_EQ(user_folders().home, root / "pw");
    }
    ScopedEnv again("HOME", home);
    test::ScopedPasswdHome none(std::nullopt);
    EXPECT_FALSE(fill_home_from_passwd());
    EXPECT_FALSE(user_folders().home);
  }
  // The real entry of this user names an absolute folder.
  const std::optional<fs::path> real = passwd_home_folder();
  ASSERT_TRUE(real);
  EXPECT_TRUE(real->is_absolute());
}

}  // namespace
}  // namespace kr::platform
