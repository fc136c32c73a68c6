#pragma once
// The one shader every quad is drawn with (GLSL 4.50). The vertex stage makes
// the quad's six corners from the vertex index (no vertex buffers) and passes
// `px`, the quad point in unrotated output pixels; the fragment stage
// computes the quad's premultiplied colour in the mode its block names.
// Bindings: uniform block 0 `Params`, texture unit 1 `tex` (2D), texture unit
// 3 `lut` (3D), both sampled linearly with clamping.

namespace kr::render {

extern const char* const kCompositeVertexShader;
extern const char* const kCompositeFragmentShader;

}  // namespace kr::render
