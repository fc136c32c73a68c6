#include "studio/save_on_exit.hpp"

#include "studio/app.hpp"

namespace kr::studio {

void save_on_exit(App& app) { save_open_project_if_needed(app); }

}  // namespace kr::studio
