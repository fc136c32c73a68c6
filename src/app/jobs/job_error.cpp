#include "app/jobs/job_error.hpp"

namespace kr::app {

namespace {

// A reason of the program's own as a sentence: its first letter upper case
// and a full stop at its end.
std::string as_sentence(std::string text) {
  if (text.empty()) return text;
  if (text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  if (text.back() != '.' && text.back() != '!' && text.back() != '?') text.push_back('.');
  return text;
}

}  // namespace

std::string JobError::chain() const {
  struct Visitor {
    std::string operator()(const recording::RecordingError& error) const {
      // The user reads why, without the kind's name in front of it.
      if (error.kind() == recording::RecordingError::Kind::InvalidConfig) return as_sentence(error.text());
      return error.display();
    }
    std::string operator()(const session::SessionError& error) const { return error.chain(); }
    std::string operator()(const core::ProjectError& error) const { return error.display(); }
    std::string operator()(const std::string& text) const { return text; }
  };
  return std::visit(Visitor{}, inner_);
}

}  // namespace kr::app
