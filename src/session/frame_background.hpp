#pragma once
// The background under every frame: a colour, a linear gradient or a
// picture, from the `background` section of the project's styles.

#include <filesystem>
#include <optional>

#include "project/config/styles.hpp"
#include "project/config/values.hpp"
#include "render/gpu.hpp"
#include "render/layer.hpp"
#include "session/assets.hpp"
#include "session/edit_session.hpp"

namespace kr::session {

// The gradient's stops in stored order (a colour that does not read is
// transparent black; positions and points as 32-bit floats). Without stops
// the list is empty.
render::FrameBackground::LinearGradient gradient_background(const project::Gradient& gradient);

// The background of `background` by its `type`:
// - "color": that colour, transparent black when it does not read;
// - "image" (when `image` is a text): the file of that text when it holds a
//   "/", else "assets/" + the text, inside `package_folder`;
// - "unsplash" (when `unsplash` is an object whose "image" is a text):
//   "assets/" + that text inside `package_folder`;
// - "system" (when `systemName` is set): that background among `roots`;
// - anything else, and the cases above whose condition fails: the gradient.
// A picture that is not found (a path that leaves its folder counts as not
// found), is no regular file or does not decode gives the gradient.
//
// `cache` holds the last picture by its key (kind and path), so a picture
// loads once. A failure is remembered with the file's stamp: while the same
// key finds the file unchanged (or still missing) it is not read again; once
// it appears or changes it is. A failed load is logged once per file stamp.
//
// `decode`, when it holds the job of the picture's key and file stamp, gives
// the pixels instead of reading the file here; it is emptied whenever a
// picture is loaded.
render::FrameBackground frame_background(const project::Background& background,
                                         const std::filesystem::path& package_folder, const AssetRoots& roots,
                                         const render::Gpu& gpu, std::optional<BackgroundCacheEntry>& cache,
                                         std::optional<BackgroundDecodeJob>* decode = nullptr);

// Starts reading the picture `frame_background` would load for `background`
// on a thread (named "background"); none for a colour, a gradient or a file
// that is not found or is no regular file.
std::optional<BackgroundDecodeJob> start_background_decode(const project::Background& background,
                                                           const std::filesystem::path& package_folder,
                                                           const AssetRoots& roots, const render::Gpu& gpu);

// The same for the open package: its configuration, folder, asset roots,
// GPU, background cache and the picture decoded since the opening.
render::FrameBackground frame_background(EditSession& session);

}  // namespace kr::session
