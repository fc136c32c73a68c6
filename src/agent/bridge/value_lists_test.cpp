#include "agent/bridge/value_lists.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/json/json_reader.hpp"
#include "core/json/json_writer.hpp"

namespace kr::agent {
namespace {

using core::Json;

TEST(ValueLists, LayoutKindsAndArrays) {
  EXPECT_EQ(core::write_json_compact(layout_kind_values()),
            R"(["screen-only","camera-overlay","split-screen","fullscreen-camera","cutout-camera"])");
  const std::vector<std::string> texts = {"b", "a", ""};
  EXPECT_EQ(core::write_json_compact(json_array_from_strings(texts)), R"(["b","a",""])");
  EXPECT_EQ(core::write_json_compact(json_array_from_strings({})), "[]");
  const std::vector<Json> values = {Json(1), Json("a"), Json(nullptr), Json(2.0)};
  const Json array = json_array_from_values(values);
  EXPECT_EQ(core::write_json_compact(array), R"([1,"a",null,2.0])");
  EXPECT_TRUE(array[0].is_number_integer());
  EXPECT_TRUE(array[3].is_number_float());
}

TEST(ValueLists, VoiceNamePairsSkipUnusableEntries) {
  const Json list = core::parse_json(R"([{"voice": "a", "name": "A"}, {"voice": 3, "name": "B"},
      "c", {"name": "N", "voice": "d", "lang": "en"}, {"voice": "e"}])").value();
  const auto& entries = *list.get_ptr<const Json::array_t*>();
  std::vector<std::string> found;
  std::size_t at = 0;
  while (auto pair = next_voice_name_pair(entries, at)) {
    found.push_back(pair->voice + "=" + pair->name);
    at = pair->next;
  }
  EXPECT_EQ(found, (std::vector<std::string>{"a=A", "d=N"}));
  EXPECT_EQ(next_voice_name_pair(entries, 99), std::nullopt);
  EXPECT_EQ(next_voice_name_pair({}, 0), std::nullopt);
}

}  // namespace
}  // namespace kr::agent
