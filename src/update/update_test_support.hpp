#pragma once
// Helpers of the updater's tests: release manifests, package bytes, and a repaint
// request that records the state at every repaint.

#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/sha256.hpp"
#include "update/release_manifest.hpp"
#include "update/update_state.hpp"
#include "fixtures/https_server.hpp"

namespace kr::update {

// Test failures show states by name and fields.
inline void PrintTo(const UpdateState& state, std::ostream* out) {
  std::visit(
      [out](const auto& s) {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, UpdateState::Idle>) *out << "Idle";
        else if constexpr (std::is_same_v<S, UpdateState::Checking>) *out << "Checking";
        else if constexpr (std::is_same_v<S, UpdateState::Available>) *out << "Available{" << s.version << ", " << s.page << "}";
        else if constexpr (std::is_same_v<S, UpdateState::Downloading>)
          *out << "Downloading{" << s.version << ", " << s.downloaded << ", " << s.total << "}";
        else if constexpr (std::is_same_v<S, UpdateState::Ready>) *out << "Ready{" << s.version << "}";
        else if constexpr (std::is_same_v<S, UpdateState::InstallFailed>)
          *out << "InstallFailed{" << s.version << ", " << s.page << ", " << s.error << "}";
        else if constexpr (std::is_same_v<S, UpdateState::UpToDate>) *out << "UpToDate";
        else *out << "CheckFailed{" << s.error << "}";
      },
      state.value);
}

}  // namespace kr::update

namespace kr::update::testing {

// The host names of the default settings' addresses.
inline const std::vector<std::string> kReleaseHosts = {"github.com", "objects.githubusercontent.com"};
// The path of the default manifest address.
inline constexpr std::string_view kManifestPath = "/kestrova/kestrova/releases/latest/download/latest.json";
inline constexpr std::string_view kPackagePath = "/kestrova/kestrova_amd64.deb";

// Bytes that differ along their whole length.
inline std::string package_bytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 131 + i / 4099);
  return bytes;
}

// A manifest of tag `tag` offering one Debian package at `url`, with an
// "sha256:" digest and, when `size` is non-negative, a size.
inline std::string deb_manifest(std::string_view tag, std::string_view url, std::string_view digest,
                                long long size = -1) {
  std::string asset = R"({"name":"kestrova_amd64.deb","digest":"sha256:)" + std::string(digest) +
                      R"(","browser_download_url":")" + std::string(url) + "\"";
  if (size >= 0) asset += ",\"size\":" + std::to_string(size);
  return R"({"tag_name":")" + std::string(tag) + R"(","html_url":"https://github.com/kestrova/kestrova/releases/tag/)" +
         std::string(tag) + R"(","assets":[)" + asset + "}]}";
}

// A repaint request that keeps a copy of the updater's state at every call.
class StateRecorder {
 public:
  explicit StateRecorder(const Updater& updater) : updater_(updater) {}
  RepaintRequest request() {
    return [this] {
      std::lock_guard lock(mutex_);
      states_.push_back(updater_.state());
    };
  }
  std::vector<UpdateState> states() const {
    std::lock_guard lock(mutex_);
    return states_;
  }

 private:
  const Updater& updater_;
  mutable std::mutex mutex_;
  std::vector<UpdateState> states_;
};

}  // namespace kr::update::testing
