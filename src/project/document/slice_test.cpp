#include "project/document/slice.hpp"

#include <gtest/gtest.h>

#include "project/test_support.hpp"

namespace kr::project {
namespace {

using testing::canonical;

constexpr const char* kSlice = R"({"id": "s1", "timeScale": 1, "sourceStartMs": 0,
  "sourceEndMs": 1500.5, "volume": 1, "systemAudioVolume": 0.5,
  "externalDeviceAudioVolume": 1, "hideCursor": false, "disableSmoothMouseMovement": true})";

// The written slice (compact) or "error: <message>".
std::string slice(const Json& value) {
  return testing::round_trip(testing::compact(value), deserialize_slice, serialize_slice);
}

std::string slice_with(testing::Changes changes) { return slice(testing::edited(kSlice, changes)); }

// The nine required keys as written from kSlice, followed by `tail`.
std::string written(const char* tail) {
  return canonical(std::string(R"({"id": "s1", "timeScale": 1.0, "sourceStartMs": 0.0,
    "sourceEndMs": 1500.5, "volume": 1.0, "systemAudioVolume": 0.5,
    "externalDeviceAudioVolume": 1.0, "hideCursor": false,
    "disableSmoothMouseMovement": true)") + tail + "}");
}

TEST(Slice, ReadsAndWritesTransitionsCardsAndExtras) {
  struct Case {
    testing::Changes changes;
    std::string expected;
  };
  const Case cases[] = {
      {{}, written("")},
      {{{"krTransition", "null"}, {"krCard", "null"}}, written("")},
      {{{"krTransition", R"(["crossfade", 500])"}},
       written(R"(, "krTransition": {"kind": "crossfade", "durationMs": 500.0})")},
      {{{"krTransition", R"({"durationMs": 250, "kind": "wipe", "ease": "in"})"}},
       written(R"(, "krTransition": {"kind": "wipe", "durationMs": 250.0})")},
      {{{"krCard", R"({"durationMs": 3000})"}}, written(R"(, "krCard": {"durationMs": 3000.0})")},
      {{{"krCard", "[3000]"}}, written(R"(, "krCard": {"durationMs": 3000.0})")},
      {{{"krCard", "[3000, null]"}}, written(R"(, "krCard": {"durationMs": 3000.0})")},
      {{{"krCard", R"([3000, "#0f1220"])"}},
       written(R"(, "krCard": {"durationMs": 3000.0, "background": "#0f1220"})")},
      {{{"krCard", R"({"title": "Hi", "background": "#fff", "durationMs": 10})"}},
       written(R"(, "krCard": {"durationMs": 10.0, "background": "#fff"})")},
      // Extras keep their kinds and order and follow the named keys.
      {{{"krCard", R"({"durationMs": 1})"}, {"note", R"({"a": [1, 1.0]})"}, {"z", "2"}},
       written(R"(, "krCard": {"durationMs": 1.0}, "note": {"a": [1, 1.0]}, "z": 2)")},
  };
  for (const Case& c : cases) EXPECT_EQ(slice_with(c.changes), c.expected);

  // A key before `id` still lands after the named keys.
  Json leading = testing::parse(R"({"note": "first"})");
  const Json named = testing::parse(kSlice);
  for (const auto& [key, value] : named.items()) leading[key] = value;
  EXPECT_EQ(slice(leading), written(R"(, "note": "first")"));
}

TEST(Slice, ReadingErrors) {
  struct Case {
    testing::Changes changes;
    const char* error;
  };
  const Case cases[] = {
      {{{"externalDeviceAudioVolume", nullptr}}, "missing field `externalDeviceAudioVolume`"},
      {{{"hideCursor", nullptr}, {"disableSmoothMouseMovement", nullptr}},
       "missing field `hideCursor`"},
      {{{"volume", "null"}}, "invalid type: null, expected f64"},
      {{{"volume", R"("1")"}}, "invalid type: string \"1\", expected f64"},
      {{{"id", "7"}}, "invalid type: integer `7`, expected a string"},
      {{{"hideCursor", "0"}}, "invalid type: integer `0`, expected a boolean"},
      {{{"krTransition", R"(["crossfade"])"}},
       "invalid length 1, expected struct Transition with 2 elements"},
      {{{"krTransition", R"(["crossfade", 500, 1])"}},
       "invalid length 3, expected fewer elements in array"},
      {{{"krTransition", R"({"durationMs": 5})"}}, "missing field `kind`"},
      {{{"krTransition", "5"}}, "invalid type: integer `5`, expected struct Transition"},
      {{{"krCard", "[]"}}, "invalid length 0, expected struct Card with 2 elements"},
      {{{"krCard", R"([1, "#fff", 2])"}}, "invalid length 3, expected fewer elements in array"},
      {{{"krCard", R"({"background": 3, "durationMs": 1})"}},
       "invalid type: integer `3`, expected a string"},
      {{{"krCard", R"("card")"}}, "invalid type: string \"card\", expected struct Card"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(slice_with(c.changes), std::string("error: ") + c.error) << c.error;
  }
  EXPECT_EQ(slice(testing::parse("{}")), "error: missing field `id`");
  EXPECT_EQ(slice(testing::parse("[\"s1\", 1]")),
            "error: invalid type: sequence, expected struct Slice");
}

}  // namespace
}  // namespace kr::project
