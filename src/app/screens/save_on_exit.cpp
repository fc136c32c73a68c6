#include "app/screens/save_on_exit.hpp"

#include "app/shell/app.hpp"

namespace kr::app {

void save_on_exit(App& app) { save_open_project_if_needed(app); }

}  // namespace kr::app
