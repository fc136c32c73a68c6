#pragma once
// One row of a background job's status: a 16-point spinner when `spinner`,
// then `text` as a hint.

#include <string_view>

namespace kr::studio {

void job_status_line(std::string_view text, bool spinner);

}  // namespace kr::studio
