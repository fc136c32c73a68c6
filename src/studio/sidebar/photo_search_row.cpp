#include "studio/sidebar/photo_search_row.hpp"

#include "studio/sidebar/input_strip.hpp"
#include "ui/widgets.hpp"

namespace kr::studio {

bool photo_search_row(std::string& query) {
  InputStrip strip(36);
  strip.next(32);
  const bool clicked = ui::secondary_button("Search").clicked;
  const bool entered = strip.field(query, "Search photos");
  return clicked || entered;
}

}  // namespace kr::studio
