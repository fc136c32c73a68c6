#pragma once
// The error of the package layer: opening a package, locating its recording
// and decoding its media.

#include <string>
#include <variant>
#include <vector>

#include "core/project_error.hpp"
#include "media/media_error.hpp"

namespace kr::session {

// A message of the package layer's own, a package error or a media error,
// with any number of context messages above it ("locating the screen
// recording"). Package and media errors convert implicitly, so `KR_TRY`
// passes them on as they are.
class SessionError {
 public:
  using Inner = std::variant<std::string, core::ProjectError, media::MediaError>;

  // A message of the package layer ("project has no scenes").
  static SessionError message(std::string text);
  SessionError(core::ProjectError error) : inner_(std::move(error)) {}
  SessionError(media::MediaError error) : inner_(std::move(error)) {}

  // The same error below a new outermost context message.
  SessionError with_context(std::string context) &&;
  SessionError with_context(std::string context) const&;

  // The short form: the outermost context, or the inner text when there is
  // no context.
  std::string display() const;
  // The whole chain as the application shows it: every context from the
  // outermost in, each followed by ": ", then the inner text.
  std::string chain() const;

  const Inner& inner() const { return inner_; }
  // The package or media error inside, or null.
  const core::ProjectError* project_error() const { return std::get_if<core::ProjectError>(&inner_); }
  const media::MediaError* media_error() const { return std::get_if<media::MediaError>(&inner_); }
  // The context messages, outermost first.
  const std::vector<std::string>& contexts() const { return contexts_; }

  friend bool operator==(const SessionError&, const SessionError&) = default;

 private:
  explicit SessionError(Inner inner) : inner_(std::move(inner)) {}

  Inner inner_;
  std::vector<std::string> contexts_;
};

}  // namespace kr::session
