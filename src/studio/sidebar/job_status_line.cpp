#include "studio/sidebar/job_status_line.hpp"

#include "studio/layers/options.hpp"
#include "ui/widgets_form.hpp"

namespace kr::studio {

void job_status_line(std::string_view text, bool spinner) {
  if (spinner) return hint_panel_body(text);
  ui::hint_text(text);
}

}  // namespace kr::studio
