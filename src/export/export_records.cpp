#include "export/export_records.hpp"

#include <algorithm>
#include <array>

namespace kr::export_ {

std::string_view output_kind_extension(OutputKind kind) {
  switch (kind) {
    case OutputKind::H264:
    case OutputKind::Hevc: return "mp4";
    case OutputKind::ProRes: return "mov";
    case OutputKind::Gif: return "gif";
    case OutputKind::WebM: return "webm";
  }
  return "mp4";
}

double compression_quality(std::uint8_t compression) {
  static constexpr std::array<double, 4> kQuality = {0.95, 0.75, 0.45, 0.2};
  return kQuality[std::min<std::size_t>(compression, kQuality.size() - 1)];
}

OutputKind export_output_kind(const ExportSettings& settings) {
  return settings.format == kFormatGif ? OutputKind::Gif : settings.codec;
}

ExportJobHandle& ExportJobHandle::operator=(ExportJobHandle&& other) noexcept {
  if (this == &other) return *this;
  if (worker.joinable()) {
    cancel.cancel();
    worker.detach();
  }
  progress = std::move(other.progress);
  worker = std::move(other.worker);
  cancel = std::move(other.cancel);
  return *this;
}

ExportJobHandle::~ExportJobHandle() {
  // Nobody reads the job's messages any more: it is stopped at its next
  // frame (leaving any earlier video intact) and ends on its own.
  if (worker.joinable()) {
    cancel.cancel();
    worker.detach();
  }
}

}  // namespace kr::export_
