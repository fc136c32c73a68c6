#include "project/config/crop.hpp"

namespace kr::project {

template <>
struct RecordSchema<CropConfig> {
  static constexpr std::string_view name = "CropConfig";
  static constexpr auto extra = &CropConfig::extra;
  static inline const auto fields = std::tuple{field("rect01", &CropConfig::rect01)};
};

ReadResult<CropConfig> deserialize_crop_config(Json value) {
  return read_record<CropConfig>(std::move(value));
}

Json serialize_crop_config(const CropConfig& crop) { return write_record(crop); }

}  // namespace kr::project
