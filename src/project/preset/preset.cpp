#include "project/preset/preset.hpp"

#include <span>

#include "core/files.hpp"
#include "core/json/envelope.hpp"
#include "core/json/json_value.hpp"
#include "core/utf8.hpp"
#include "project/package/project_document.hpp"

namespace kr::project {

template <>
struct RecordSchema<AppInfo> {
  using R = AppInfo;
  static constexpr std::string_view name = "AppInfo";
  static inline const auto fields = std::tuple{
      field("version", &R::version),
  };
};

template <>
struct RecordSchema<PresetMeta> {
  using R = PresetMeta;
  static constexpr std::string_view name = "PresetMeta";
  static constexpr auto extra = &R::extra;
  static inline const auto fields = std::tuple{
      field("version", &R::version),
      field("app", &R::app),
      field("projectConfig", &R::projectConfig),
      field("name", &R::name, Absent::Omit),
  };
};

ReadResult<AppInfo> deserialize_app_info(Json value) { return read_record<AppInfo>(std::move(value)); }
Json serialize_app_info(const AppInfo& app) { return write_record(app); }

ReadResult<PresetMeta> deserialize_preset_meta(Json value) {
  return read_record<PresetMeta>(std::move(value));
}
Json serialize_preset_meta(const PresetMeta& meta) { return write_record(meta); }

CropConfig neutral_crop() { return CropConfig{Rect{0, 0, 1, 1}, {}}; }

void clear_preset_crops(Config& config) {
  config.crop = neutral_crop();
  config.camera.crop01.reset();
}

Result<std::string, core::ProjectError> preset_meta_file_text(const PresetMeta& meta) {
  auto text = core::encode_document_file(serialize_preset_meta(meta), std::span<const std::string_view>{});
  if (!text) return fail(core::ProjectError::super_json(text.error().message));
  return std::move(*text);
}

namespace {

// The configuration of an older-form preset. The structured form is
// recognised by its `audio` section; everything else is read as the flat
// form of a version-3 project and migrated. The version is given explicitly:
// left to the project reader, a flat configuration that happens to hold
// `crop` would be taken for the structured form, fail, and quietly become the
// defaults. A configuration that cannot be read gives the defaults.
Config older_form_config(Json source) {
  if (source.is_object() && core::json_member(source, "audio")) {
    auto config = deserialize_config(std::move(source));
    return config ? std::move(*config) : default_config();
  }
  Json document = Json::object();
  auto& fields = *document.get_ptr<Json::object_t*>();
  const Json date("2020-01-01T00:00:00.000Z");
  fields.emplace_back("version", "3.0.0");
  fields.emplace_back("id", "x");
  fields.emplace_back("name", "x");
  fields.emplace_back("createdAt", date);
  fields.emplace_back("updatedAt", date);
  fields.emplace_back("lastSavedAt", date);
  fields.emplace_back("config", std::move(source));
  fields.emplace_back("scenes", Json::array());
  auto project = deserialize_project(std::move(document));
  return project ? std::move(project->config) : default_config();
}

// The current-form object an older-form preset document stands for.
Json rebuilt_older_form(Json document) {
  Json source = Json::object();
  if (Json* p = core::json_member(document, "projectConfig")) source = std::move(*p);
  std::string app_version = "unknown";
  if (Json* v = core::json_member(document, "version"); v && v->is_string()) {
    app_version = *v->get_ptr<const std::string*>();
  }
  Json name(nullptr);
  if (Json* n = core::json_member(document, "name")) name = std::move(*n);

  Json rebuilt = Json::object();
  auto& fields = *rebuilt.get_ptr<Json::object_t*>();
  fields.emplace_back("name", std::move(name));
  fields.emplace_back("version", kPresetVersion);
  fields.emplace_back("app", serialize_app_info(AppInfo{std::move(app_version)}));
  fields.emplace_back("projectConfig", serialize_config(older_form_config(std::move(source))));
  return rebuilt;
}

}  // namespace

Result<PresetMeta, core::ProjectError> read_preset_meta_file(std::string_view text,
                                                              const std::filesystem::path& file) {
  if (!core::is_valid_utf8(text)) {
    return fail(core::ProjectError::io(file, "stream did not contain valid UTF-8"));
  }
  auto envelope = core::read_envelope(text);
  if (!envelope) return fail(core::ProjectError::json(file, std::move(envelope).error()));

  Json document = std::move(envelope->json);
  if (!core::json_member(document, "app")) document = rebuilt_older_form(std::move(document));
  auto meta = deserialize_preset_meta(std::move(document));
  if (!meta) return fail(core::ProjectError::json(file, std::move(meta).error()));
  clear_preset_crops(meta->projectConfig);
  return std::move(*meta);
}

Result<Preset, core::ProjectError> load_preset(const std::filesystem::path& bundle) {
  const std::filesystem::path file = bundle / "meta.json";
  KR_TRY_ASSIGN(const std::string text, core::read_file_below(bundle, "meta.json", core::kJsonFileLimit));
  KR_TRY_ASSIGN(PresetMeta meta, read_preset_meta_file(text, file));
  return Preset{std::move(meta), bundle};
}

}  // namespace kr::project
