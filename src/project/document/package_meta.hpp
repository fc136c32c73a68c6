#pragma once
// The package header: the `json` member of a package's `meta.json`. It names
// the version of the program that wrote the package and the format version a
// reader needs; both texts are carried and written back as they are.

#include <string>

#include "core/instant.hpp"
#include "project/record.hpp"

namespace kr::project {

struct PackageMeta {
  std::string version;          // "4.0.4-4926" in new records
  std::string requiredVersion;  // "4.0.0" in new records
  core::Instant createdAt;
  JsonMap extra;
};

// The header of a new package, and the stand-in for a header that cannot be
// read: version "4.0.4-4926", requiredVersion "4.0.0", createdAt now (UTC,
// system clock; an instant before 1970 is held like any other), no extras.
PackageMeta new_package_meta();

// Reads a header object (anything else fails expecting "struct
// PackageMeta"): "version", "requiredVersion" (strings) and "createdAt" (an
// RFC 3339 string) are required, looked for in this order; other keys are
// kept in order.
ReadResult<PackageMeta> deserialize_package_meta(Json value);
// version, requiredVersion, createdAt (UTC), then the extras.
Json serialize_package_meta(const PackageMeta& meta);

template <>
struct JsonCodec<PackageMeta> : CodecOf<deserialize_package_meta, serialize_package_meta> {};

}  // namespace kr::project
