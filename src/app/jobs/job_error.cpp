#include "app/jobs/job_error.hpp"

namespace kr::app {

std::string JobError::chain() const {
  struct Visitor {
    std::string operator()(const recording::RecordingError& error) const { return error.display(); }
    std::string operator()(const session::SessionError& error) const { return error.chain(); }
    std::string operator()(const core::ProjectError& error) const { return error.display(); }
    std::string operator()(const std::string& text) const { return text; }
  };
  return std::visit(Visitor{}, inner_);
}

}  // namespace kr::app
