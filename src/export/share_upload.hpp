#pragma once
// The upload half of a share: the poster, the three calls of the backend's
// "share" function (create, complete, get) and the two PUT uploads.
//
// The conversation, in order: create (a link id and upload addresses come
// back), the poster PUT (its outcome does not matter), the video PUT
// (streamed from disk, never loaded whole), complete (the page link comes
// back) and get (the public file addresses). A stopped or failed upload
// never sends complete, so the page keeps what it had.
//
// Addresses from the share server are used only when they are https: the
// uploads carry no credentials, and a signed upload address must not cross
// the network in the clear. No log line holds an upload address, the backend
// key or a request body.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/jobs.hpp"
#include "core/json/json.hpp"
#include "core/posix_file.hpp"
#include "core/result.hpp"
#include "export/export_records.hpp"
#include "export/share_worker.hpp"
#include "net/http_client.hpp"

namespace kr::export_ {

// Reports a stage (kShareStageRendering or kShareStageUploading) and the
// fraction done within it. May be empty.
using ShareProgressCallback = std::function<void(std::uint32_t stage, float fraction)>;

// Sends the video at `video` to the share server as a share of `package`
// with `details` and `info`, and returns its links, or the failure's message
// (a complete sentence, or "cancelled" when `cancel` was found set during
// the video upload). Reports upload progress through `progress`, stage 1
// only, at most once per whole percent. Renders the package's preview image
// first when it is missing, for the poster.
Result<ShareLinks, std::string> share_upload(const std::filesystem::path& package,
                                             const std::filesystem::path& video, const VideoDetails& details,
                                             const ShareVideoInfo& info, const core::CancelFlag& cancel,
                                             const ShareProgressCallback& progress);

// One call of the backend's "share" function with `request` (15 seconds at
// most): the reply's JSON value, or the backend client's message; a 404
// whose message is "not found" gives "That link no longer exists.".
Result<core::Json, std::string> call_share_function(const core::Json& request);

// The body of the create call, keys in this order: "action" "create",
// "project" (when `project_id` is not empty), "title" as given, "description"
// trimmed of white space (when not empty then), "tags" (when there are
// any), "bytes", "width", "height", "duration_ms", "poster" (the poster's
// size, when there is one).
core::Json share_create_request(std::string_view project_id, const VideoDetails& details,
                                std::uint64_t video_bytes, const ShareVideoInfo& info,
                                std::optional<std::uint64_t> poster_bytes);

// The text of `value` when it is a string that starts with "https://", else
// none: the only addresses of the share server a share uses.
std::optional<std::string> https_address(const core::Json* value);

// The poster of a share: the PNG at `png` as a baseline JPEG at quality 85,
// full-resolution chroma, no Exif or ICC data. None when the file cannot be
// read or decoded, or the picture cannot be encoded (a side of 0 or beyond
// the JPEG limit).
std::optional<std::string> share_poster_jpeg(const std::filesystem::path& png);

// The body of the video PUT: reads `file` into the buffers the HTTP client
// offers, counting the bytes sent out of `total`. Each read first looks at
// `cancel` and fails with "cancelled" when it is set. When the whole percent
// sent changes, it calls progress(kShareStageUploading, sent / total) (with a
// total of 0 counted as 1, so an empty file reports nothing).
// `file` must stay open while the body is read.
net::BodySource share_upload_reader(const core::FileDescriptor& file, std::uint64_t total,
                                    core::CancelFlag cancel, ShareProgressCallback progress);

// The settings of the client that makes a share's two uploads: 15 seconds to
// connect, 120 seconds per read and per write, no limit on the whole, https
// only.
net::ClientSettings share_upload_client_settings();

}  // namespace kr::export_
