#include "agent/tools/patch.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "agent/bridge/project_value.hpp"
#include "agent/tools/dispatch.hpp"
#include "agent/tools/inputs.hpp"
#include "agent/tools/settle_edit.hpp"
#include "core/json/json_pointer.hpp"
#include "project/package/project_document.hpp"
#include "project/record.hpp"
#include "project/timeline/scene_lists.hpp"

namespace kr::agent {
namespace {

using core::Json;

constexpr std::array<std::string_view, 3> kProtectedPaths = {"/createdAt", "/version", "/id"};
constexpr std::array<std::string_view, 5> kTimelineListKeys = {
    project::kTracksKey, project::kMediaKey, project::kAudioClipsKey, project::kMusicClipsKey,
    project::kChaptersKey};
constexpr std::string_view kInvalid = "the patched project is not valid: ";

// One operation as the model sent it.
struct PatchOp {
  std::string_view op;
  std::string_view path;
  const Json* value = nullptr;  // null when the operation has no `value`
  std::string_view parent_path;
  std::string_view raw_token;
};

TextResult<PatchOp> read_op(const Json& item) {
  PatchOp op;
  const auto op_text = input_text(item, "op");
  if (!item.is_object() || !op_text) return fail(std::string("each op needs `op`"));
  const auto path = input_text(item, "path");
  if (!path) return fail(std::string("each op needs `path`"));
  op.op = *op_text;
  op.path = *path;
  if (std::find(kProtectedPaths.begin(), kProtectedPaths.end(), op.path) !=
      kProtectedPaths.end()) {
    return fail(std::string(op.path) + " cannot be changed");
  }
  op.value = core::json_member(item, "value");
  const std::size_t slash = op.path.rfind('/');
  if (slash == std::string_view::npos) {
    return fail("`" + std::string(op.path) + "` is not a JSON pointer (it starts with /)");
  }
  op.parent_path = op.path.substr(0, slash);
  op.raw_token = op.path.substr(slash + 1);
  return op;
}

// A list index as "add" and "remove" take it: an optional "+" and one or
// more decimal digits, leading zeros allowed, within 64 bits.
std::optional<std::uint64_t> loose_index(std::string_view token) {
  if (token.starts_with('+')) token.remove_prefix(1);
  if (token.empty() || !std::all_of(token.begin(), token.end(), [](char c) {
        return c >= '0' && c <= '9';
      })) {
    return std::nullopt;
  }
  std::uint64_t index = 0;
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), index);
  if (error != std::errc() || end != token.data() + token.size()) return std::nullopt;
  return index;
}

std::string needs_value(const PatchOp& op) {
  return "`" + std::string(op.op) + "` at " + std::string(op.path) + " needs a value";
}

std::string not_a_container(const PatchOp& op) {
  return std::string(op.parent_path) + " is not an object or a list";
}

std::string bad_index(const PatchOp& op) { return "bad array index in " + std::string(op.path); }

TextResult<void> add(Json& parent, const PatchOp& op, const std::string& token) {
  if (auto* list = parent.get_ptr<Json::array_t*>()) {
    if (!op.value) return fail(needs_value(op));
    if (token == "-") {
      list->push_back(*op.value);
      return {};
    }
    const auto index = loose_index(token);
    if (!index) return fail(bad_index(op));
    if (*index > list->size()) {
      return fail("index " + std::to_string(*index) + " is past the end of " +
                  std::string(op.parent_path));
    }
    list->insert(list->begin() + static_cast<std::ptrdiff_t>(*index), *op.value);
    return {};
  }
  if (parent.is_object()) {
    if (!op.value) return fail(needs_value(op));
    parent[token] = *op.value;
    return {};
  }
  return fail(not_a_container(op));
}

TextResult<void> remove(Json& parent, const PatchOp& op, const std::string& token) {
  if (auto* list = parent.get_ptr<Json::array_t*>()) {
    const auto index = loose_index(token);
    if (!index) return fail(bad_index(op));
    if (*index >= list->size()) return fail("nothing at " + std::string(op.path));
    list->erase(list->begin() + static_cast<std::ptrdiff_t>(*index));
    return {};
  }
  if (auto* object = parent.get_ptr<Json::object_t*>()) {
    // The last member takes the removed one's place, as the document's own
    // maps drop keys.
    if (!project::swap_remove(*object, token)) return fail("nothing at " + std::string(op.path));
    return {};
  }
  return fail(not_a_container(op));
}

TextResult<void> replace(Json& parent, const PatchOp& op) {
  Json* target = core::json_pointer_find(parent, "/" + std::string(op.raw_token));
  if (!target) return fail("nothing at " + std::string(op.path) + " to replace (use add)");
  if (!op.value) return fail(needs_value(op));
  *target = *op.value;
  return {};
}

TextResult<void> apply(Json& root, const PatchOp& op) {
  const std::string token = core::decode_json_pointer_token(op.raw_token);
  Json* parent = core::json_pointer_find(root, op.parent_path);
  if (!parent) return fail("nothing at " + std::string(op.parent_path));
  if (op.op == "add") return add(*parent, op, token);
  if (op.op == "remove") return remove(*parent, op, token);
  if (op.op == "replace") return replace(*parent, op);
  return fail("unsupported op `" + std::string(op.op) + "` (use replace, add or remove)");
}

// The scenes' timeline lists that the operations reached into: these must
// read entry by entry after the patch. Lists the patch left alone are not
// looked at, so an entry a file already held unreadable blocks no patch of
// anything else.
class TouchedLists {
 public:
  // Notes the path of an operation that applied.
  void note(std::string_view path) {
    if (every_scene_) return;
    std::vector<std::string> tokens;
    while (path.starts_with('/') && tokens.size() < 3) {
      path.remove_prefix(1);
      const std::size_t next = std::min(path.find('/'), path.size());
      tokens.push_back(core::decode_json_pointer_token(path.substr(0, next)));
      path.remove_prefix(next);
    }
    if (tokens.empty() || tokens[0] != "scenes") return;
    // The scene list or a whole scene: scenes may have moved, every list
    // may have changed.
    if (tokens.size() < 3) {
      every_scene_ = true;
      return;
    }
    if (std::find(kTimelineListKeys.begin(), kTimelineListKeys.end(), tokens[2]) ==
        kTimelineListKeys.end()) {
      return;
    }
    // The operation applied, so the scene's token is a strict index.
    std::size_t scene = 0;
    const auto [end, error] =
        std::from_chars(tokens[1].data(), tokens[1].data() + tokens[1].size(), scene);
    if (error != std::errc()) return;
    const std::pair<std::size_t, std::string> list{scene, tokens[2]};
    if (std::find(lists_.begin(), lists_.end(), list) == lists_.end()) lists_.push_back(list);
  }

  // The first list that does not read, as the reader's message.
  TextResult<void> check(const project::Project& project) const {
    if (every_scene_) {
      for (const project::Scene& scene : project.scenes) {
        for (std::string_view key : kTimelineListKeys) KR_TRY(check_list(scene, key));
      }
      return {};
    }
    for (const auto& [index, key] : lists_) {
      if (index < project.scenes.size()) KR_TRY(check_list(project.scenes[index], key));
    }
    return {};
  }

 private:
  template <class T>
  static TextResult<void> read_list(const Json& stored) {
    auto list = project::JsonCodec<std::vector<T>>::read(Json(stored));
    if (!list) return fail(std::string(kInvalid) + list.error().message);
    return {};
  }

  static TextResult<void> check_list(const project::Scene& scene, std::string_view key) {
    const Json* stored = scene.extra.find_value(key);
    if (!stored) return {};
    if (key == project::kTracksKey) return read_list<project::Track>(*stored);
    if (key == project::kMediaKey) return read_list<project::MediaItem>(*stored);
    if (key == project::kAudioClipsKey) return read_list<project::AudioClip>(*stored);
    if (key == project::kMusicClipsKey) return read_list<project::MusicClip>(*stored);
    return read_list<project::Chapter>(*stored);
  }

  bool every_scene_ = false;
  std::vector<std::pair<std::size_t, std::string>> lists_;
};

}  // namespace

ToolAnswer patch_project_json(project::Project& project, std::span<const Json> ops) {
  Json view = project_to_value(project);
  TouchedLists touched;
  std::optional<std::string_view> only_path;
  for (const Json& item : ops) {
    KR_TRY_ASSIGN(const PatchOp op, read_op(item));
    KR_TRY(apply(view, op));
    touched.note(op.path);
    only_path = op.path;
  }
  // A value no recording can give would make a project that no longer
  // opens once saved.
  if (auto impossible = project::impossible_recording_value(view)) return fail(std::string(kInvalid) + *impossible);
  auto patched = project_from_value(std::move(view));
  if (!patched) return fail(std::string(kInvalid) + patched.error());
  KR_TRY(touched.check(*patched));
  if (patched->scenes.empty() || patched->scenes.front().slices.empty()) {
    return fail(std::string("the project needs a scene with at least one clip"));
  }
  // Settled here, before the whole document is replaced: the call guard
  // would put back only the first scene and the configuration.
  KR_TRY(settle_edit(*patched));
  // What the settling derived (the music's length from the timeline's) too.
  if (auto impossible = project::impossible_recording_value(project_to_value(*patched)))
    return fail(std::string(kInvalid) + *impossible);
  project = std::move(*patched);
  const std::string summary =
      ops.size() == 1 ? "Changed " + summarize_config_change(*only_path)
                      : "Changed " + std::to_string(ops.size()) + " settings";
  return tool_edit(Json{{"ok", true}}, summary);
}

std::string summarize_config_change(std::string_view path) {
  constexpr std::string_view kConfig = "/config/";
  while (path.starts_with(kConfig)) path.remove_prefix(kConfig.size());
  while (path.starts_with('/')) path.remove_prefix(1);
  return std::string(path);
}

ToolAnswer patch_project_tool(ToolContext& context, const Json& input) {
  KR_TRY_ASSIGN(const Json* ops, read_patch_ops(input));
  return patch_project_json(context.project, *ops->get_ptr<const Json::array_t*>());
}

}  // namespace kr::agent
