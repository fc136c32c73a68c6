#include "project/flat/flat_project.hpp"

namespace kr::project {

// The flat form shares the scene's name in errors ("struct Scene").
template <>
struct RecordSchema<FlatScene> {
  using R = FlatScene;
  static constexpr std::string_view name = "Scene";
  static constexpr auto extra = &R::extra;
  static inline const auto fields = std::tuple{
      field("id", &R::id),
      field("name", &R::name),
      field("type", &R::type),
      defaulted("sessionIndex", &R::sessionIndex, std::uint32_t{0}),
      defaulted("zoomRanges", &R::zoomRanges, std::vector<Json>{}),
      defaulted("slices", &R::slices, std::vector<Slice>{}),
      field("layouts", &R::layouts, Absent::Omit),
      field("cameraModes", &R::cameraModes, Absent::Omit),
      defaulted("masks", &R::masks, std::vector<Json>{}),
      defaulted("resolvedTypingSpeedIncreaseSuggestions",
                &R::resolvedTypingSpeedIncreaseSuggestions, std::vector<Json>{}),
      defaulted("voiceOvers", &R::voiceOvers, std::vector<Json>{}),
  };
};

template <>
struct RecordSchema<FlatProject> {
  using R = FlatProject;
  static constexpr std::string_view name = "Project";
  static constexpr auto extra = &R::extra;
  static inline const auto fields = std::tuple{
      field("id", &R::id),
      field("name", &R::name),
      field("createdAt", &R::createdAt),
      field("updatedAt", &R::updatedAt),
      field("lastSavedAt", &R::lastSavedAt, Absent::Omit),
      field("config", &R::config),
      defaulted("meta", &R::meta, JsonMap{}),
      field("scenes", &R::scenes),
  };
};

ReadResult<std::vector<FlatScene>> deserialize_flat_scenes(Json value) {
  return JsonCodec<std::vector<FlatScene>>::read(std::move(value));
}

ReadResult<FlatProject> deserialize_flat_project(Json document) {
  return read_record<FlatProject>(std::move(document));
}

}  // namespace kr::project
