#pragma once
// What a project job (opening, importing, appending) shares with the loading
// screen that waits for it: how far it is and whether the user cancelled.
// Copies share one record; one record is made per job.
//
// `done` and `total` are in the job's own unit (milliseconds of media, bytes
// of a copied package, thousandths of a shared-link import) and are written
// only by the job; `cancel` is set only by the user interface.

#include <cmath>
#include <cstdint>
#include <limits>

#include "core/jobs.hpp"

namespace kr::app {

struct JobProgress {
  core::Progress progress;
  core::CancelFlag cancel;
};

// A length in milliseconds as a progress count: negative and NaN give 0,
// values beyond the largest count give the largest count, others are
// truncated.
inline std::uint64_t saturating_count(double value) {
  if (!(value > 0)) return 0;
  if (value >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(value);
}

}  // namespace kr::app
