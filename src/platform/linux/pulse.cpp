#include "platform/linux/pulse.hpp"

#include <pulse/error.h>
#include <pulse/proplist.h>

#include "core/utf8.hpp"

namespace kr::platform::pulse {

pa_context* new_context(pa_mainloop_api* api) {
  pa_proplist* properties = pa_proplist_new();
  pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "Kestrova");
  pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, "kestrova");
  pa_context* context = pa_context_new_with_proplist(api, "Kestrova", properties);
  pa_proplist_free(properties);
  return context;
}

std::string sentence(std::string text) {
  if (!text.empty() && text.back() != '.') text += '.';
  return text;
}

std::string context_error(const pa_context* context) {
  // pa_context_errno takes a non-const context but only reads it.
  return context != nullptr ? pa_strerror(pa_context_errno(const_cast<pa_context*>(context))) : "out of memory";
}

std::optional<pa_sample_format_t> server_format(SampleFormat format) {
  switch (format) {
    case SampleFormat::Float32: return PA_SAMPLE_FLOAT32NE;
    case SampleFormat::Signed16: return PA_SAMPLE_S16NE;
    case SampleFormat::Signed32: return PA_SAMPLE_S32NE;
    case SampleFormat::Unsigned16: return std::nullopt;
  }
  return std::nullopt;
}

DeviceFormat device_format(const pa_sample_spec& spec) {
  DeviceFormat format;
  for (SampleFormat candidate : {SampleFormat::Float32, SampleFormat::Signed16, SampleFormat::Signed32})
    if (server_format(candidate) == spec.format) format.sample_format = candidate;
  if (const char* name = pa_sample_format_to_string(spec.format); name != nullptr)
    format.sample_format_name = core::utf8_lossy(name);
  format.rate = spec.rate;
  format.channels = spec.channels;
  return format;
}

}  // namespace kr::platform::pulse
