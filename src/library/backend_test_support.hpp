#pragma once
// What every test of this library that talks to the loopback backend shares:
// the backend's host name and a recorded request's body read as JSON. The
// music, photo, voice and narration test supports build on it, so that any
// of their tests can be compiled together.

#include <string_view>

#include <gtest/gtest.h>

#include "core/json/json_reader.hpp"
#include "fixtures/https_server.hpp"

namespace kr::library::testing {

inline constexpr std::string_view kBackendHost = "backend.kestrova.test";

// A recorded request body read as JSON (null when it is none); a body that
// is not JSON fails the test, showing its first 200 bytes.
inline core::Json body_of(const test::RecordedRequest& request) {
  auto value = core::parse_json(request.body);
  EXPECT_TRUE(value) << request.body.substr(0, 200);
  return value ? *value : core::Json();
}

}  // namespace kr::library::testing
