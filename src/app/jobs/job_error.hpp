#pragma once
// The error a project job ends with, and the one answer of the opening and
// appending jobs.

#include <string>
#include <variant>

#include "core/project_error.hpp"
#include "core/result.hpp"
#include "recording/recording_error.hpp"
#include "session/edit_session.hpp"
#include "session/session_error.hpp"

namespace kr::app {

// A recording error, a package error or a message of the job's own.
class JobError {
 public:
  using Inner = std::variant<recording::RecordingError, session::SessionError, core::ProjectError, std::string>;

  JobError(recording::RecordingError error) : inner_(std::move(error)) {}
  JobError(session::SessionError error) : inner_(std::move(error)) {}
  JobError(core::ProjectError error) : inner_(std::move(error)) {}
  static JobError message(std::string text) { return JobError(Inner(std::move(text))); }

  // The error with its causes, each after ": ", as the user sees it (a
  // recording's refused configuration as the sentence of its reason alone).
  std::string chain() const;

  const Inner& inner() const { return inner_; }
  const recording::RecordingError* recording_error() const {
    return std::get_if<recording::RecordingError>(&inner_);
  }

 private:
  explicit JobError(Inner inner) : inner_(std::move(inner)) {}
  Inner inner_;
};

// The opened project, or why it could not be opened.
using OpenOutcome = Result<session::EditSession, JobError>;

}  // namespace kr::app
