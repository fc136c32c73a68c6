#pragma once
// Shader programs for the files of this library only: a stage compiled, and
// a program linked from a compiled vertex stage and a fragment source. The
// context must be current; the errors carry the driver's log.

#include <epoxy/gl.h>

#include "core/result.hpp"

namespace kr::render::detail {

// Compiles one stage of `source`. The caller deletes the shader.
Result<GLuint> compile_stage(GLenum stage, const char* source);

// Links the compiled `vertex` stage with the fragment stage of
// `fragment_source`, labelled `label`. `vertex` stays the caller's.
Result<GLuint> build_program(GLuint vertex, const char* fragment_source, const char* label);

}  // namespace kr::render::detail
