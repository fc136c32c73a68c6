#pragma once
// The result type of every fallible call in the program.
//
// `kr::Result<T, E>` holds either a value or an error. Errors are plain values
// whose text renders to a complete English sentence (or to a typed enumeration
// with display texts); nothing is reported through exceptions.

#include <string>
#include <utility>

#include <tl/expected.hpp>

namespace kr {

// A general error: one complete English sentence for the user.
struct Error {
  std::string message;

  const std::string& text() const { return message; }
  friend bool operator==(const Error&, const Error&) = default;
};

template <class T, class E = Error>
using Result = tl::expected<T, E>;

// Builds the error alternative of a Result: `return kr::fail(ProjectError::cancelled());`.
template <class E>
tl::unexpected<std::decay_t<E>> fail(E&& error) {
  return tl::unexpected<std::decay_t<E>>(std::forward<E>(error));
}

// Shorthand for a general error with a message.
inline tl::unexpected<Error> fail_with(std::string message) {
  return tl::unexpected<Error>(Error{std::move(message)});
}

}  // namespace kr

// Propagates the error of a Result-returning expression, or yields nothing.
//   KR_TRY(reader.begin_object());
#define KR_TRY(expr)                                         \
  do {                                                       \
    auto&& kr_try_result_ = (expr);                          \
    if (!kr_try_result_) return ::kr::fail(std::move(kr_try_result_).error()); \
  } while (0)

// Evaluates a Result-returning expression into `var`, or propagates its error.
//   KR_TRY_ASSIGN(auto value, reader.read_value());
#define KR_TRY_ASSIGN(decl, expr) KR_TRY_ASSIGN_IMPL_(decl, expr, KR_CONCAT_(kr_try_, __LINE__))
#define KR_CONCAT_INNER_(a, b) a##b
#define KR_CONCAT_(a, b) KR_CONCAT_INNER_(a, b)
#define KR_TRY_ASSIGN_IMPL_(decl, expr, tmp)                     \
  auto&& tmp = (expr);                                           \
  if (!tmp) return ::kr::fail(std::move(tmp).error());           \
  decl = std::move(*tmp)
