#include "core/instant.hpp"

#include <gtest/gtest.h>

#include "core/json/json.hpp"

namespace kr::core {
namespace {

TEST(Instant, ParseAndWrite) {
  struct Case {
    const char* text;
    const char* written;  // nullptr: refused
  };
  const Case cases[] = {
      {"2024-05-01T12:00:00+02:00", "2024-05-01T10:00:00Z"},
      {"2024-05-01 12:00:00.25Z", "2024-05-01T12:00:00.250Z"},
      {"2024-05-01t12:00:00.123456z", "2024-05-01T12:00:00.123456Z"},
      {"2024-05-01T12:00:00.123456789123Z", "2024-05-01T12:00:00.123456789Z"},
      {"2024-05-01T12:00:00.1234567Z", "2024-05-01T12:00:00.123456700Z"},
      {"2024-05-01T12:00:00.000Z", "2024-05-01T12:00:00Z"},
      {"2024-05-01T12:00:00 UTC", "2024-05-01T12:00:00Z"},
      {"2024-05-01T12:00:00UtC", "2024-05-01T12:00:00Z"},
      {"2024-05-01T00:30:00-01:45", "2024-05-01T02:15:00Z"},
      {"2024-02-29T23:59:59Z", "2024-02-29T23:59:59Z"},
      {"2024-12-31T23:59:60Z", "2025-01-01T00:00:00Z"},
      {"0001-01-01T00:00:00Z", "0001-01-01T00:00:00Z"},
      {"9999-12-31T23:59:59.999999999Z", "9999-12-31T23:59:59.999999999Z"},
      {"1600-02-29T00:00:00Z", "1600-02-29T00:00:00Z"},
      {"2500-07-04T06:07:08.5Z", "2500-07-04T06:07:08.500Z"},
      {"0000-01-01T00:00:00Z", "0000-01-01T00:00:00Z"},
      {"0000-01-01T01:00:00+01:00", "0000-01-01T00:00:00Z"},
      {"9999-12-31T18:59:59.5-05:00", "9999-12-31T23:59:59.500Z"},
      // An offset that moves the instant out of the four-digit years: the
      // writer could only give it back with a sign, which no reader takes.
      {"0000-01-01T00:00:00+01:00", nullptr},
      {"9999-12-31T23:00:00-01:00", nullptr},
      {"9999-12-31T23:59:59-05:00", nullptr},
      {"2023-02-29T00:00:00Z", nullptr},
      {"2024-13-01T00:00:00Z", nullptr},
      {"2024-05-01T24:00:00Z", nullptr},
      {"2024-05-01T12:00:00", nullptr},
      {"2024-05-01T12:00:00.Z", nullptr},
      {"2024-05-01T12:00:00+0200", "2024-05-01T10:00:00Z"},
      {"2024-05-01", nullptr},
      {"2024-05-01T12:00:00Zjunk", nullptr},
      {"24-05-01T12:00:00Z", nullptr},
  };
  for (const auto& c : cases) {
    auto parsed = parse_rfc3339(c.text);
    if (!c.written) {
      EXPECT_FALSE(parsed) << c.text;
      continue;
    }
    ASSERT_TRUE(parsed) << c.text << ": " << parsed.error();
    EXPECT_EQ(format_rfc3339(*parsed), c.written) << c.text;
  }
}

// The lenient forms: white space around the zone, offsets without a colon
// or with the minus sign U+2212, and the fault text of each kind of fault.
TEST(Instant, LenientFormsAndFaultTexts) {
  struct Case {
    const char* text;
    const char* outcome;  // the written instant, or the fault text
  };
  const Case cases[] = {
      {"2025-03-01T10:00:00+01:00", "2025-03-01T09:00:00Z"},
      {"2025-03-01 10:00:00Z", "2025-03-01T10:00:00Z"},
      {"2025-03-01t10:00:00.5utc", "2025-03-01T10:00:00.500Z"},
      {"2025-03-01T10:00:00 +01:00", "2025-03-01T09:00:00Z"},
      {"2025-03-01T10:00:00\t Z \n", "2025-03-01T10:00:00Z"},
      {"2025-03-01T10:00:00+0130", "2025-03-01T08:30:00Z"},
      {"2025-03-01T10:00:00+01 30", "2025-03-01T08:30:00Z"},
      {"2025-03-01T10:00:00\xE2\x88\x92" "01:00", "2025-03-01T11:00:00Z"},
      {"2025-03-01T10:00:00\xC2\xA0Z", "2025-03-01T10:00:00Z"},  // no-break space
      {"2025-03-01T10:00:00", "premature end of input"},
      {"2025-03-01T10:00:00 ", "premature end of input"},
      {"2025-03-01T10:00:00+01", "premature end of input"},
      {"2025-03-01T10:00:00+01:", "premature end of input"},
      {"2025-03-01", "premature end of input"},
      {"2025-03-01T10:00:00Zx", "trailing input"},
      {"2025-03-01T10:00:00Z x", "trailing input"},
      {"2025-03-01X10:00:00Z", "input contains invalid characters"},
      {"2025-03-01T10:00:00+1:00", "input contains invalid characters"},
      {"2025-03-01T10:00:00.Z", "input contains invalid characters"},
      {"2025-03-01T10:00:00UTX", "input contains invalid characters"},
      {"2025-13-01T10:00:00Z", "input is out of range"},
      {"2025-13-01T10:00:00Zx", "input is out of range"},  // the first fault counts
      {"2025-03-32T10:00:00Z", "input is out of range"},
      {"2025-03-00T10:00:00Z", "input is out of range"},
      {"2025-03-01T24:00:00Z", "input is out of range"},
      {"2025-03-01T10:00:00+01:60", "input is out of range"},
      {"2025-03-01T10:00:00+24:00", "input is out of range"},
      {"9999-12-31T23:59:59-00:01", "input is out of range"},
      {"0000-01-01T00:00:59+00:01", "input is out of range"},
      {"2025-02-29T10:00:00Z", "no possible date and time matching input"},
      {"2025-04-31T10:00:00Z", "no possible date and time matching input"},
  };
  for (const auto& c : cases) {
    auto parsed = parse_rfc3339(c.text);
    EXPECT_EQ(parsed ? format_rfc3339(*parsed) : parsed.error(), c.outcome) << c.text;
  }
}

TEST(Instant, EpochArithmetic) {
  EXPECT_EQ(format_rfc3339(Instant{0, 0}), "1970-01-01T00:00:00Z");
  EXPECT_EQ(format_rfc3339(Instant::from_unix_ms(-1)), "1969-12-31T23:59:59.999Z");
  EXPECT_EQ(Instant::from_unix_ms(-1).unix_ms(), -1);
  // Far beyond the range of 64-bit nanoseconds since the epoch.
  const Instant far = parse_rfc3339("9999-12-31T23:59:59Z").value();
  EXPECT_EQ(far.seconds, 253402300799);
  const Instant early = parse_rfc3339("0001-01-01T00:00:00Z").value();
  EXPECT_EQ(early.seconds, -62135596800);
  EXPECT_LT(early, far);
  // Instants made elsewhere (not read) may leave the four-digit years; they
  // are written with a sign.
  EXPECT_EQ(format_rfc3339(Instant{far.seconds + 1, 0}), "+10000-01-01T00:00:00Z");
  EXPECT_EQ(format_rfc3339(Instant{-62167219201, 0}), "-0001-12-31T23:59:59Z");
}

TEST(Instant, FromJson) {
  EXPECT_EQ(deserialize_instant(Json(5)).error().message,
            "invalid type: integer `5`, expected an RFC 3339 formatted date and time string");
  EXPECT_EQ(deserialize_instant(Json("x")).error().message, "input contains invalid characters");
  EXPECT_EQ(format_rfc3339(deserialize_instant(Json("2020-01-01T00:00:00.000Z")).value()),
            "2020-01-01T00:00:00Z");
}

}  // namespace
}  // namespace kr::core
