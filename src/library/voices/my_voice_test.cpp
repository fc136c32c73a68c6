#include "library/voices/my_voice.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "library/voices/studio_voice.hpp"
#include "library/voices/voice_test_support.hpp"

namespace kr::library {
namespace {

namespace fs = std::filesystem;
using testing::text_of;
using testing::VoiceFolders;

TEST(MyVoiceFolder, TakesOnlyKeysOfLettersAndDigits) {
  VoiceFolders f;
  struct Case {
    const char* id;
    bool has_folder;
  };
  for (const Case& c : {Case{"my_voice:20250101120000123", true}, Case{"my_voice:Ann2", true},
                        Case{"my_voice:abc_1", false}, Case{"my_voice:a-b", false}, Case{"my_voice:", false},
                        Case{"my_voice", false}, Case{"my_voice:../x", false}, Case{"el_my_voice", false}}) {
    auto folder = my_voice_folder(c.id);
    EXPECT_EQ(folder.has_value(), c.has_folder) << c.id;
    if (folder) {
      EXPECT_EQ(*folder, f.voices() / std::string_view(c.id).substr(9));
    }
  }
  test::ScopedEnv no_home("HOME", "");
  test::ScopedEnv no_data("XDG_DATA_HOME", "");
  EXPECT_FALSE(my_voice_folder("my_voice:abc"));
  EXPECT_TRUE(list_my_voices().empty());
}

TEST(MyVoiceList, ReadsEveryFolderWithAReferenceInCreationOrder) {
  VoiceFolders f;
  f.add_voice("b", R"({"name":"Bea","seconds":12,"createdAt":"2025-03-01T10:00:00Z"})");
  f.add_voice("a", R"({"name":"Ann","seconds":7.5,"createdAt":"2025-01-01T10:00:00Z"})");
  f.add_voice("plain", "");                                       // no voice.json
  f.add_voice("broken", R"({"name":"Bro)");                      // not JSON
  f.add_voice("blank", R"({"name":"   ","seconds":"7","createdAt":20250101})");
  f.add_voice("array", R"(["name"])");
  f.add_voice("noref", R"({"name":"Gone","createdAt":"2024-01-01T00:00:00Z"})", 0, 2);
  f.add_voice("abc_1", R"({"name":"Odd","createdAt":"2024-01-01T00:00:00Z"})");
  fs::create_directories(f.voices() / "dir" / "reference.wav");  // a folder, not a file
  ASSERT_TRUE(core::atomic_write(f.voices() / "my-voice-studio.json", R"({"from":"my_voice:a","name":"S"})"));

  const auto voices = list_my_voices();
  std::vector<std::string> ids;
  for (const auto& v : voices) ids.push_back(v.id);
  // The four voices without createdAt come first, in listing order.
  ASSERT_EQ(voices.size(), 6u);
  EXPECT_EQ(ids[4], "my_voice:a");
  EXPECT_EQ(ids[5], "my_voice:b");
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(voices[i].name, "My voice") << ids[i];
    EXPECT_EQ(voices[i].createdAt, "") << ids[i];
    EXPECT_EQ(voices[i].seconds, 0) << ids[i];
  }
  EXPECT_EQ(voices[4].name, "Ann");
  EXPECT_EQ(voices[4].seconds, 7.5);
  EXPECT_EQ(voices[5].seconds, 12.0);
  EXPECT_FALSE(read_my_voice("my_voice:noref"));
  EXPECT_FALSE(read_my_voice("my_voice:abc_1"));

  // "my_voice" is the oldest; labels fall back to "My voice".
  EXPECT_EQ(find_my_voice("my_voice")->id, ids[0]);
  EXPECT_EQ(my_voice_label("my_voice:b"), "Bea");
  EXPECT_EQ(my_voice_label("my_voice:zzz"), "My voice");
}

TEST(MyVoiceList, EqualCreationTimesKeepTheListingOrder) {
  VoiceFolders f;
  for (const char* key : {"k1", "k2", "k3", "k4", "k5"}) {
    f.add_voice(key, R"({"name":"N","seconds":1,"createdAt":"2025-01-01T00:00:00Z"})", 0.01);
  }
  std::vector<std::string> listed;
  for (const auto& entry : fs::directory_iterator(f.voices())) {
    listed.push_back("my_voice:" + entry.path().filename().string());
  }
  std::vector<std::string> ids;
  for (const auto& v : list_my_voices()) ids.push_back(v.id);
  EXPECT_EQ(ids, listed);
}

TEST(MyVoiceList, NoVoicesMeansNoFirstVoice) {
  VoiceFolders f;
  EXPECT_FALSE(find_my_voice("my_voice"));
  EXPECT_EQ(my_voice_label("my_voice"), "My voice");
}

TEST(MyVoiceNames, TrimCapAndDefault) {
  EXPECT_EQ(voice_name_or_default("  Narrator \n"), "Narrator");
  EXPECT_EQ(voice_name_or_default(""), "My voice");
  EXPECT_EQ(voice_name_or_default("\u3000 \t"), "My voice");
  const std::string long_name(45, 'x');
  EXPECT_EQ(voice_name_or_default(long_name), std::string(40, 'x'));
  // Characters, not bytes: 41 two-byte letters keep 40.
  std::string umlauts;
  for (int i = 0; i < 41; ++i) umlauts += "ü";
  std::string capped = umlauts;
  truncate_to_40_chars(capped);
  EXPECT_EQ(capped.size(), 80u);
  std::string short_name = "Ann";
  truncate_to_40_chars(short_name);
  EXPECT_EQ(short_name, "Ann");
}

TEST(MyVoiceMeta, SavesCompactAndReadsBack) {
  VoiceFolders f;
  f.add_voice("k", "");
  MyVoice voice{"my_voice:k", "Ann \"A\"", "2025-01-01T00:00:00Z", std::numeric_limits<double>::quiet_NaN()};
  ASSERT_TRUE(save_my_voice_meta(voice));
  EXPECT_EQ(text_of(f.voices() / "k" / "voice.json"),
            R"({"name":"Ann \"A\"","seconds":null,"createdAt":"2025-01-01T00:00:00Z"})");
  EXPECT_EQ(read_my_voice("my_voice:k")->seconds, 0);
  voice.seconds = 3.5;
  ASSERT_TRUE(save_my_voice_meta(voice));
  EXPECT_EQ(read_my_voice("my_voice:k")->seconds, 3.5);
  // No temporary file is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(f.voices() / "k"), fs::directory_iterator()), 2);

  EXPECT_EQ(save_my_voice_meta({"my_voice:a-b", "x", "", 0}).error().text(), "no folder for your voice");
  fs::remove(f.voices() / "k" / "voice.json");
  fs::create_directories(f.voices() / "k" / "voice.json" / "inside");  // a folder where the file goes
  auto failed = save_my_voice_meta(voice);
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().text().starts_with("Could not save your voice: ")) << failed.error().text();
}

TEST(MyVoiceReference, DecodesTheReferenceOfTheFirstOrNamedVoice) {
  VoiceFolders f;
  f.add_voice("k", R"({"name":"Ann"})", 0.5);
  auto samples = load_my_voice_reference("my_voice");
  ASSERT_TRUE(samples) << samples.error().text();
  EXPECT_EQ(samples->size(), 12000u);
  EXPECT_EQ(load_my_voice_reference("my_voice:zz").error().text(),
            "You have not made your voice yet. Make it under Narration → My voice.");
  ASSERT_TRUE(core::atomic_write(f.voices() / "k" / "reference.wav", "not a wav"));
  auto broken = load_my_voice_reference("my_voice:k");
  ASSERT_FALSE(broken);
  EXPECT_TRUE(broken.error().text().starts_with("Could not read your voice: ffmpeg failed")) << broken.error().text();
}

TEST(VoicePreviews, ForgetsOnlyTheVoicesOwnPrefix) {
  VoiceFolders f;
  const auto own = f.add_preview("my_voice_2025-abc.pcm");
  const auto other = f.add_preview("my_voice_20251-abc.pcm");
  const auto studio = f.add_preview("el_my_voice-abc.pcm");
  EXPECT_EQ(voice_preview_prefix("my_voice:2025"), "my_voice_2025-");
  forget_voice_previews("my_voice:2025");
  EXPECT_FALSE(fs::exists(own));
  EXPECT_TRUE(fs::exists(other));
  forget_voice_previews("el_my_voice");
  EXPECT_FALSE(fs::exists(studio));
  EXPECT_TRUE(fs::exists(other));
}

TEST(DeleteMyVoice, RemovesTheFolderAndPreviewsAndSucceedsWhenGone) {
  VoiceFolders f;
  f.add_voice("k", R"({"name":"Ann"})");
  const auto preview = f.add_preview("my_voice_k-1.pcm");
  ASSERT_TRUE(delete_my_voice("my_voice:k", f.backend));
  EXPECT_FALSE(fs::exists(f.voices() / "k"));
  EXPECT_FALSE(fs::exists(preview));
  EXPECT_TRUE(delete_my_voice("my_voice:k", f.backend));
  EXPECT_TRUE(delete_my_voice("my_voice:a-b", f.backend));
}

TEST(DeleteMyVoice, DeletingTheStudioVoicesSourceDeletesTheStudioVoice) {
  VoiceFolders f;
  testing::VoiceServer server;
  server.answer(testing::kMyVoicePath, test::Reply::json(R"({"ok":true})"));
  f.add_voice("a", R"({"name":"Ann"})");
  f.add_voice("b", R"({"name":"Bea"})");
  save_studio_voice("my_voice:a", "Studio Ann");
  speech::set_cloned_cloud_voice("Studio Ann", f.catalogue);
  const auto preview = f.add_preview("el_my_voice-x.pcm");

  ASSERT_TRUE(delete_my_voice("my_voice:b", f.backend));
  ASSERT_TRUE(delete_my_voice("my_voice:a", f.backend));
  EXPECT_FALSE(fs::exists(f.voices() / "a"));
  ASSERT_TRUE(testing::wait_until([&] { return !fs::exists(preview); }));
  const auto requests = server.requests_to(testing::kMyVoicePath);
  ASSERT_EQ(requests.size(), 1u);  // none for "b"
  EXPECT_EQ(requests[0].body, R"({"action":"delete","device":")" + std::string(testing::kDevice) + "\"}");
  EXPECT_FALSE(load_studio_voice());
  EXPECT_FALSE(speech::cloned_cloud_voice(f.catalogue));
}

}  // namespace
}  // namespace kr::library
