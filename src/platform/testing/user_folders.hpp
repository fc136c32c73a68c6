#pragma once
// Points HOME and the XDG base folders at a test's own folder for a scope, so
// that nothing a test does lands in the real per-user folders.

#include <filesystem>
#include <optional>

#include "core/testing/scoped_env.hpp"
#include "platform/paths.hpp"

namespace kr::test {

// HOME = root/home, XDG_CONFIG_HOME = root/config, XDG_DATA_HOME = root/data,
// XDG_CACHE_HOME = root/cache. Nothing is created.
class ScopedUserFolders {
 public:
  explicit ScopedUserFolders(const std::filesystem::path& root)
      : home_("HOME", (root / "home").string()),
        config_("XDG_CONFIG_HOME", (root / "config").string()),
        data_("XDG_DATA_HOME", (root / "data").string()),
        cache_("XDG_CACHE_HOME", (root / "cache").string()) {}

 private:
  ScopedEnv home_, config_, data_, cache_;
};

// Makes the passwd database's home folder `home` (nothing: no entry) for a
// scope, so that a test without HOME never reaches the real one.
class ScopedPasswdHome {
 public:
  explicit ScopedPasswdHome(std::optional<std::filesystem::path> home) {
    platform::set_passwd_home_for_testing(std::move(home));
  }
  ~ScopedPasswdHome() { platform::clear_passwd_home_for_testing(); }
  ScopedPasswdHome(const ScopedPasswdHome&) = delete;
  ScopedPasswdHome& operator=(const ScopedPasswdHome&) = delete;
};

}  // namespace kr::test
