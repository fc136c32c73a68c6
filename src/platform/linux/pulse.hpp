#pragma once
// What the PulseAudio services share: the program's client context, the
// server's texts as sentences, and the program's sample layouts in the
// server's terms.

#include <pulse/context.h>
#include <pulse/sample.h>

#include <optional>
#include <string>

#include "platform/audio_devices.hpp"

namespace kr::platform::pulse {

// A new context named after the program on `api`; null when out of memory.
pa_context* new_context(pa_mainloop_api* api);

// `text` with a full stop at its end.
std::string sentence(std::string text);

// The server's text for the context's last error; "out of memory" for no
// context.
std::string context_error(const pa_context* context);

// The server's layout of `format` in the machine's byte order; none for
// layouts the server does not carry (16-bit unsigned).
std::optional<pa_sample_format_t> server_format(SampleFormat format);

// The device format the server reports for `spec`.
DeviceFormat device_format(const pa_sample_spec& spec);

}  // namespace kr::platform::pulse
