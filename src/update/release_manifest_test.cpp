#include "update/release_manifest.hpp"

#include <gtest/gtest.h>

#include "core/testing/scoped_env.hpp"

namespace kr::update {
namespace {

TEST(ParseVersionTag, ReadsTagsAndRefusesWhatIsNoVersion) {
  struct Case {
    std::string_view tag;
    std::optional<Version> version;
  };
  const Case cases[] = {
      {"v0.1.66", Version{0, 1, 66}},
      {"0.1.65", Version{0, 1, 65}},
      {"  Vv1.0\t", Version{1, 0, 0}},
      {"2", Version{2, 0, 0}},
      {"1.4", Version{1, 4, 0}},
      {"1.2.3-beta.1", Version{1, 2, 3}},
      {"1.2.3+build.7", Version{1, 2, 3}},
      {"18446744073709551615.0.0", Version{UINT64_MAX, 0, 0}},
      {"1.2.3.4", std::nullopt},
      {"1..2", std::nullopt},
      {"1.2.", std::nullopt},
      {"latest", std::nullopt},
      {"", std::nullopt},
      {"v", std::nullopt},
      {"-1.2.3", std::nullopt},
      {"1.2.x", std::nullopt},
      {"1. 2", std::nullopt},
      {"18446744073709551616", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_version_tag(c.tag), c.version) << "tag \"" << c.tag << "\"";
}

TEST(ParseVersionTag, ComparesMajorThenMinorThenPatch) {
  EXPECT_GT(*parse_version_tag("v0.1.66"), *parse_version_tag("0.1.65"));
  EXPECT_GT(*parse_version_tag("v1.0"), *parse_version_tag("0.9.9"));
  EXPECT_EQ(*parse_version_tag("1.2.3-beta.1"), *parse_version_tag("1.2.3"));
  EXPECT_LT(*parse_version_tag("0.10.0"), *parse_version_tag("1.0.0"));
  EXPECT_EQ(version_text("vV1.2.3-beta.1"), "1.2.3-beta.1");
}

TEST(AppVersion, IsTheFakeVersionWhenSetEvenEmpty) {
  {
    test::ScopedEnv unset("KR_FAKE_VERSION", std::nullopt);
    EXPECT_EQ(app_version(), kReleaseVersion);
  }
  {
    test::ScopedEnv fake("KR_FAKE_VERSION", "0.0.1");
    EXPECT_EQ(app_version(), "0.0.1");
    EXPECT_EQ(update_user_agent(), "Kestrova/0.1.65");
  }
  {
    test::ScopedEnv empty("KR_FAKE_VERSION", "");
    EXPECT_EQ(app_version(), "");
  }
  {
    test::ScopedEnv invalid("KR_FAKE_VERSION", "\xff");
    EXPECT_EQ(app_version(), kReleaseVersion);
  }
}

constexpr std::string_view kPage = "https://downloads.example/kestrova";
constexpr std::string_view kWanted = "kestrova_amd64.deb";
const std::string kDigest(64, 'a');

Result<ReleaseManifest, std::string> read(std::string_view text) { return read_release_manifest(text, kWanted, kPage); }

std::string asset(std::string_view name, std::string_view digest, std::string_view more = "") {
  return R"({"name":")" + std::string(name) + R"(","digest":")" + std::string(digest) +
         R"(","browser_download_url":"https://dl.example/)" + std::string(name) + "\"" + std::string(more) + "}";
}

std::string with_assets(const std::string& assets) { return R"({"tag_name":"v1.0.0","assets":[)" + assets + "]}"; }

TEST(ReadReleaseManifest, TheFirstAssetWithTheWantedNameDecides) {
  const std::string good = asset(kWanted, "sha256:" + kDigest, R"(,"size":42)");
  struct Case {
    std::string what;
    std::string assets;
    std::optional<ReleaseAsset> expected;
  };
  const Case cases[] = {
      {"other names and non-objects are skipped",
       "1, \"x\", " + asset("kestrova_arm64.deb", "sha256:" + kDigest) + ", " + good,
       ReleaseAsset{"https://dl.example/kestrova_amd64.deb", kDigest, 42}},
      {"a sha1 digest in the first match hides a good second one",
       asset(kWanted, "sha1:" + std::string(40, 'b')) + ", " + good, std::nullopt},
      {"upper-case digits are lower-cased",
       asset(kWanted, "sha256:" + std::string(32, 'A') + std::string(32, 'f')),
       ReleaseAsset{"https://dl.example/kestrova_amd64.deb", std::string(32, 'a') + std::string(32, 'f'), 0}},
      {"63 digits", asset(kWanted, "sha256:" + kDigest.substr(1)), std::nullopt},
      {"a non-hex digit", asset(kWanted, "sha256:" + kDigest.substr(1) + "g"), std::nullopt},
      {"a negative size is 0", asset(kWanted, "sha256:" + kDigest, R"(,"size":-5)"),
       ReleaseAsset{"https://dl.example/kestrova_amd64.deb", kDigest, 0}},
      {"a fractional size is 0", asset(kWanted, "sha256:" + kDigest, R"(,"size":5.5)"),
       ReleaseAsset{"https://dl.example/kestrova_amd64.deb", kDigest, 0}},
      {"no download address",
       R"({"name":"kestrova_amd64.deb","digest":"sha256:)" + kDigest + R"(","browser_download_url":7})", std::nullopt},
  };
  for (const auto& c : cases) {
    auto manifest = read(with_assets(c.assets));
    ASSERT_TRUE(manifest) << c.what;
    EXPECT_EQ(manifest->asset, c.expected) << c.what;
  }
  EXPECT_FALSE(read(R"({"tag_name":"v1","assets":{"name":"kestrova_amd64.deb"}})")->asset);
  // Without a wanted name no asset is chosen at all.
  EXPECT_FALSE(read_release_manifest(with_assets(good), std::nullopt, kPage)->asset);
}

TEST(ReadReleaseManifest, PageIsTheHttpsReleasePageOrTheSetting) {
  EXPECT_EQ(read(R"({"tag_name":"v2","html_url":"https://github.com/r/tag/v2"})")->page, "https://github.com/r/tag/v2");
  EXPECT_EQ(read(R"({"tag_name":"v2"})")->page, kPage);
  EXPECT_EQ(read(R"({"tag_name":"v2","html_url":5})")->page, kPage);
  EXPECT_EQ(read(R"({"tag_name":"v2","html_url":"http://github.com/r"})")->page, kPage);
  EXPECT_EQ(read(R"j({"tag_name":"v2","html_url":"javascript:alert(1)"})j")->page, kPage);
}

TEST(ReadReleaseManifest, FailsWithoutATagName) {
  EXPECT_EQ(read("[1]").error(), "no tag_name in the release");
  EXPECT_EQ(read(R"({"name":"v1"})").error(), "no tag_name in the release");
  EXPECT_EQ(read(R"({"tag_name":1})").error(), "no tag_name in the release");
  const auto broken = read(R"({"tag_name":)");
  ASSERT_FALSE(broken);
  EXPECT_NE(broken.error().find("line 1 column"), std::string::npos) << broken.error();
  EXPECT_EQ(read(R"({"tag_name":"v1.2","assets":null,"draft":false})")->tag, "v1.2");
}

}  // namespace
}  // namespace kr::update
