#include "update/update_install.hpp"

#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/testing/file_text.hpp"
#include "core/testing/temp_folder.hpp"
#include "update/update_test_support.hpp"
#include "platform/testing/fake_program.hpp"

namespace kr::update {
namespace {

const PendingInstall kPending{InstallKind::DebPackage, "/home/o'brien/.cache/kestrova/update/kestrova_amd64.deb"};

TEST(HandOverCommand, PassesThePathsAsArgumentsOfAFixedScript) {
  const platform::Command command = hand_over_command(kPending, 4242);
  EXPECT_EQ(command.program, "/bin/sh");
  const std::vector<std::string> expected = {
      "-c",
      "while kill -0 \"$1\" 2>/dev/null; do sleep 0.2; done\n"
      "pkexec apt-get install -y \"$2\"\n"
      "exec /opt/kestrova/kestrova",
      "kestrova-update",
      "4242",
      "/home/o'brien/.cache/kestrova/update/kestrova_amd64.deb",
  };
  EXPECT_EQ(command.args, expected);
}

// A launcher that keeps what it was given and answers `result`.
struct FakeLauncher {
  Result<void, std::string> result;
  std::vector<platform::Command> started;
  HandOverLauncher launcher() {
    return [this](const platform::Command& command) {
      started.push_back(command);
      return result;
    };
  }
};

const UpdateSettings kSettings{.manifest_url = "https://releases.example/latest.json",
                               .download_page = "https://releases.example/download"};

// A verified package on disk, as the download stage leaves it.
PendingInstall verified_package(const test::TempFolder& temp) {
  const std::string bytes = testing::package_bytes(5000);
  const auto path = temp / "update" / "kestrova_amd64.deb";
  test::write_text(path, bytes);
  return PendingInstall{InstallKind::DebPackage, path, core::sha256_hex(bytes)};
}

TEST(InstallUpdateAndRestart, StartsTheHandOverAndAsksToQuit) {
  test::TempFolder temp;
  const PendingInstall pending = verified_package(temp);
  Updater updater;
  updater.store_pending_install(pending);
  updater.set_state(UpdateState::Ready{"0.2.0"});
  FakeLauncher fake{{}};
  install_update_and_restart(kSettings, fake.launcher(), updater);
  ASSERT_EQ(fake.started.size(), 1u);
  EXPECT_EQ(fake.started[0].args, hand_over_command(pending, static_cast<int>(::getpid())).args);
  EXPECT_EQ(updater.state(), UpdateState(UpdateState::Ready{"0.2.0"}));
  EXPECT_TRUE(updater.take_quit_requested());
  EXPECT_FALSE(updater.take_quit_requested());
}

TEST(InstallUpdateAndRestart, AFailedStartIsInstallFailedWithTheDownloadPage) {
  struct Case {
    UpdateState before;
    std::string version;
  };
  const Case cases[] = {
      {UpdateState::Ready{"0.2.0"}, "0.2.0"},
      {UpdateState::CheckFailed{"offline"}, ""},
      {UpdateState::InstallFailed{"0.2.0", "https://page", "earlier"}, ""},
  };
  test::TempFolder temp;
  const PendingInstall pending = verified_package(temp);
  for (const auto& c : cases) {
    Updater updater;
    updater.store_pending_install(pending);
    updater.set_state(c.before);
    FakeLauncher fake{fail(std::string("No such file or directory"))};
    install_update_and_restart(kSettings, fake.launcher(), updater);
    EXPECT_EQ(updater.state(), UpdateState(UpdateState::InstallFailed{c.version, "https://releases.example/download",
                                                                      "No such file or directory"}));
    EXPECT_FALSE(updater.take_quit_requested());
    EXPECT_EQ(updater.pending_install(), pending);
  }
}

TEST(InstallUpdateAndRestart, APackageChangedSinceItsCheckIsNotHandedOver) {
  test::TempFolder temp;
  const PendingInstall pending = verified_package(temp);
  const std::string changed_text = "the downloaded package no longer matches the release's SHA-256";
  struct Case {
    std::string what;
    std::function<PendingInstall()> change;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"bytes swapped in",
       [&] {
         test::write_text(pending.package, testing::package_bytes(4999) + "x");
         return pending;
       },
       changed_text},
      {"no digest kept", [&] { return PendingInstall{pending.kind, pending.package, ""}; }, changed_text},
      {"file gone",
       [&] {
         std::filesystem::remove(pending.package);
         return pending;
       },
       pending.package.string() + ": No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const PendingInstall install = c.change();
    Updater updater;
    updater.store_pending_install(install);
    updater.set_state(UpdateState::Ready{"0.2.0"});
    FakeLauncher fake{{}};
    install_update_and_restart(kSettings, fake.launcher(), updater);
    EXPECT_TRUE(fake.started.empty());
    EXPECT_FALSE(updater.take_quit_requested());
    EXPECT_EQ(updater.state(),
              UpdateState(UpdateState::InstallFailed{"0.2.0", "https://releases.example/download", c.reason}));
  }
}

TEST(InstallUpdateAndRestart, DoesNothingWithoutAPendingInstall) {
  Updater updater;
  updater.set_state(UpdateState::Ready{"0.2.0"});
  FakeLauncher fake{{}};
  install_update_and_restart(kSettings, fake.launcher(), updater);
  EXPECT_TRUE(fake.started.empty());
  EXPECT_EQ(updater.state(), UpdateState(UpdateState::Ready{"0.2.0"}));
  EXPECT_FALSE(updater.take_quit_requested());
}

TEST(LaunchDetached, StartsTheProgramAndLetsItRun) {
  test::TempFolder temp;
  const auto program = test::write_fake_program(temp / "bin", "hand-over", test::record_arguments_to(temp / "args"));
  platform::Command command(program);
  command.arg("-c").arg("two words");
  ASSERT_TRUE(launch_detached(command));
  EXPECT_EQ(test::wait_for_file(temp / "args"), "-c\ntwo words\n");
  EXPECT_EQ(launch_detached(platform::Command(temp / "bin/missing")).error(), "No such file or directory");
}

}  // namespace
}  // namespace kr::update
