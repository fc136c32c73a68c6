#include "project/config/zooms.hpp"

namespace kr::project {

template <>
struct RecordSchema<ZoomsConfig> {
  using R = ZoomsConfig;
  static constexpr std::string_view name = "ZoomsConfig";
  static constexpr auto extra = &R::extra;
  static inline const auto fields = std::tuple{
      field("startAnimationEarly", &R::startAnimationEarly),
      field("krZoomOnTyping", &R::krZoomOnTyping, Absent::Omit),
  };
};

template <>
struct RecordSchema<DeviceConfig> {
  using R = DeviceConfig;
  static constexpr std::string_view name = "DeviceConfig";
  static constexpr auto extra = &R::extra;
  static inline const auto fields = std::tuple{
      field("enableMockup", &R::enableMockup),
      field("frameKey", &R::frameKey, Absent::WriteNull),
  };
};

ReadResult<ZoomsConfig> deserialize_zooms_config(Json value) {
  return read_record<ZoomsConfig>(std::move(value));
}

Json serialize_zooms_config(const ZoomsConfig& zooms) { return write_record(zooms); }

ReadResult<DeviceConfig> deserialize_device_config(Json value) {
  return read_record<DeviceConfig>(std::move(value));
}

Json serialize_device_config(const DeviceConfig& device) { return write_record(device); }

}  // namespace kr::project
