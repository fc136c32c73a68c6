#include "project/document/scene.hpp"

#include "core/id.hpp"

namespace kr::project {

template <>
struct RecordSchema<Scene> {
  using R = Scene;
  static constexpr std::string_view name = "Scene";
  static constexpr auto extra = &R::extra;
  static inline const auto fields = std::tuple{
      field("type", &R::type),
      field("id", &R::id),
      field("name", &R::name),
      defaulted("index", &R::index, std::uint32_t{0}),
      defaulted("zooms", &R::zooms, std::vector<Zoom>{}),
      defaulted("slices", &R::slices, std::vector<Slice>{}),
      defaulted("layouts", &R::layouts, std::vector<Layout>{}),
      defaulted("masks", &R::masks, std::vector<Mask>{}),
      defaulted("voiceOvers", &R::voiceOvers, std::vector<VoiceOver>{}),
  };
};

ReadResult<Scene> deserialize_scene(Json value) { return read_record<Scene>(std::move(value)); }

Json serialize_scene(const Scene& scene) { return write_record(scene); }

void serialize_scenes(const std::vector<Scene>& scenes, Json::object_t& project) {
  project["scenes"] = JsonCodec<std::vector<Scene>>::write(scenes);
}

Scene new_recording_scene(std::string name, std::uint32_t index) {
  Scene scene;
  scene.type = "recording";
  scene.id = core::new_id();
  scene.name = std::move(name);
  scene.index = index;
  return scene;
}

bool scene_declares_key(std::string_view key) { return record_declares_key<Scene>(key); }

}  // namespace kr::project
