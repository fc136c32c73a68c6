#pragma once
// Voice previews: one sample line spoken in the chosen voice, language and
// speed, so the user can hear a voice before it reads a script. A preview
// runs as a narration job (library/narration/narration_job.hpp) and ends with
// one `Preview` message, which the poll plays on the default speaker.
//
// Previews of cloud voices and of own voices are cached in `voice-previews`
// of the per-user cache folder as headerless 16-bit little-endian mono PCM
// at 24000 Hz, so hearing the same voice again needs no second synthesis
// (and, for a cloud voice, no second backend call). Every cache name starts
// with the voice's preview prefix (`voice_preview_prefix`), so that
// `forget_voice_previews` finds them:
//
//   cloud voice    "<id>-<speed x 100>.pcm", or "<id>-<language>-<speed x
//                  100>.pcm" when it reads a language of the table other
//                  than English; only ids of ASCII letters, digits and "_"
//                  are cached, so a name never leaves the folder
//   own voice      "<id with ':' made '_'>-<letters and digits of
//                  createdAt>.pcm", so a voice made again never plays the
//                  old voice's preview
//   stock voice    not cached
//
// A cache file shorter than two bytes or of odd length (a torn write) counts
// as absent and is replaced by a new synthesis. Cache files are written
// through a temporary name, so a reader never sees half a preview.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/jobs.hpp"
#include "library/voices/my_voice.hpp"
#include "library/narration/narration_job.hpp"
#include "library/narration/narration_read.hpp"

namespace kr::library {

// What the narration panel asks to hear.
struct VoicePreviewRequest {
  // A cloud, own or local stock voice id, as in `NarrationRequest`.
  std::string voice;
  // The panel's language code; none when none is chosen.
  std::optional<std::string> language;
  double speed = 1.0;  // 1 = normal
};

// What stock and own voices read, and cloud voices in English.
std::string_view english_preview_line();

// The text a cloud voice reads for `language` and the language code passed
// on with it: a language of the table other than "en" reads its own sample
// sentence; none, "en" and unknown codes read the English line with no
// language.
struct CloudPreviewLine {
  std::string_view text;
  std::optional<std::string_view> language;
};
CloudPreviewLine cloud_preview_line(std::optional<std::string_view> language);

// The cache file name of a cloud voice's preview: "<voice>-<speed>.pcm" or
// "<voice>-<language>-<speed>.pcm", the speed times 100 rounded to the
// nearest whole number (1.15 gives "115"). None when `voice` holds anything
// but ASCII letters, digits and "_", or the speed is not finite.
std::optional<std::string> cloud_preview_file_name(std::string_view voice, std::optional<std::string_view> language,
                                                   double speed);

// The cache path of the preview of the own voice `voice`; none without a
// per-user cache folder or for an id that is not an own voice's.
std::optional<std::filesystem::path> own_voice_preview_path(const MyVoice& voice);

// The bytes of a preview file: each sample limited to [-1, 1], times 32767,
// truncated toward zero (NaN gives 0), little-endian.
std::string preview_pcm_bytes(std::span<const float> samples);

// Writes `samples` as a preview file at `path`, creating its folder; every
// failure is ignored (a cache that cannot be written is skipped).
void save_preview_pcm(const std::filesystem::path& path, std::span<const float> samples);

// The bytes of the preview file at `path`; none when it cannot be read, is
// shorter than two bytes or has an odd length.
std::optional<std::string> read_cached_preview(const std::filesystem::path& path);

// The preview job's body: speaks the sample line in the request's voice
// (cloud, then own, then stock voice; the cache first for cloud and own
// voices) and ends with one `Preview`, or `Failed` with the error text
// ("cancelled" when `cancel` was set during a model download or the own
// voice's reading; "unknown voice" for an id of no kind). Model downloads
// send `Progress`. A send to a gone receiver is ignored.
void run_voice_preview(core::Sender<NarrationMessage> sender, VoicePreviewRequest request, core::CancelFlag cancel,
                       NarrationServices services = {});

// Starts a preview job in the slot (activity preview) unless a job of any
// kind runs; then nothing changes.
void spawn_voice_preview(NarrationJob& job, VoicePreviewRequest request, NarrationServices services = {});

}  // namespace kr::library
