#include "project/document/package_meta.hpp"

namespace kr::project {

template <>
struct RecordSchema<PackageMeta> {
  using R = PackageMeta;
  static constexpr std::string_view name = "PackageMeta";
  static constexpr auto extra = &R::extra;
  static inline const auto fields = std::tuple{
      field("version", &R::version),
      field("requiredVersion", &R::requiredVersion),
      field("createdAt", &R::createdAt),
  };
};

PackageMeta new_package_meta() {
  PackageMeta meta;
  meta.version = "4.0.4-4926";
  meta.requiredVersion = "4.0.0";
  meta.createdAt = core::Instant::now();
  return meta;
}

ReadResult<PackageMeta> deserialize_package_meta(Json value) {
  return read_record<PackageMeta>(std::move(value));
}

Json serialize_package_meta(const PackageMeta& meta) { return write_record(meta); }

}  // namespace kr::project
