#include "session/session_error.hpp"

namespace kr::session {

SessionError SessionError::message(std::string text) { return SessionError(Inner(std::move(text))); }

SessionError SessionError::with_context(std::string context) && {
  contexts_.insert(contexts_.begin(), std::move(context));
  return std::move(*this);
}

SessionError SessionError::with_context(std::string context) const& {
  SessionError copy = *this;
  return std::move(copy).with_context(std::move(context));
}

std::string SessionError::display() const {
  if (!contexts_.empty()) return contexts_.front();
  struct Text {
    std::string operator()(const std::string& text) const { return text; }
    std::string operator()(const core::ProjectError& error) const { return error.display(); }
    std::string operator()(const media::MediaError& error) const { return error.display(); }
  };
  return std::visit(Text{}, inner_);
}

std::string SessionError::chain() const {
  std::string text;
  for (const std::string& context : contexts_) text += context + ": ";
  SessionError bare(inner_);
  return text + bare.display();
}

}  // namespace kr::session
