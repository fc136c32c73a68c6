#include "render/composite_shader.hpp"

namespace kr::render {

// Both stages share the uniform block; std140 gives exactly the layout of
// `Params` (params.hpp).
#define KR_COMPOSITE_PARAMS                 \
  "layout(std140, binding = 0) uniform Params {\n" \
  "  vec2 out_size;\n"                      \
  "  vec2 pivot;\n"                         \
  "  vec4 dst;\n"                           \
  "  vec4 uv;\n"                            \
  "  float radius;\n"                       \
  "  uint mode;\n"                          \
  "  float blur;\n"                         \
  "  float alpha;\n"                        \
  "  vec4 color;\n"                         \
  "  vec2 grad_start;\n"                    \
  "  vec2 grad_end;\n"                      \
  "  float rotation;\n"                     \
  "  uint mirror;\n"                        \
  "  uint stop_count;\n"                    \
  "  uint grade;\n"                         \
  "  vec4 extra;\n"                         \
  "  vec4 stops[8];\n"                      \
  "  vec4 grade_lift;\n"                    \
  "  vec4 grade_gamma;\n"                   \
  "  vec4 grade_gain;\n"                    \
  "  vec4 grade_offset;\n"                  \
  "  vec4 grade_a;\n"                       \
  "  vec4 grade_b;\n"                       \
  "  vec4 grade_c;\n"                       \
  "  vec4 grade_d;\n"                       \
  "} P;\n"

const char* const kCompositeVertexShader =
    "#version 450 core\n" KR_COMPOSITE_PARAMS R"glsl(
layout(location = 0) out vec2 px;

const vec2 CORNERS[6] = vec2[6](vec2(0, 0), vec2(1, 0), vec2(0, 1), vec2(0, 1), vec2(1, 0), vec2(1, 1));

void main() {
  vec2 corner = CORNERS[gl_VertexID];
  // Shadows reach past their caster by the feather and the offset.
  float m = 0.0;
  if (P.mode == 3u) m = P.blur * 3.0 + max(abs(P.grad_start.x), abs(P.grad_start.y)) + 1.0;
  vec2 local = (P.dst.xy - m) + corner * (P.dst.zw + 2.0 * m);
  vec2 pos = local;
  if (P.mode == 4u && P.rotation != 0.0) {
    float c = cos(P.rotation);
    float s = sin(P.rotation);
    vec2 v = local - P.pivot;
    pos = P.pivot + vec2(c * v.x - s * v.y, s * v.x + c * v.y);
  }
  px = local;
  // Frame row 0 (the top) goes to framebuffer row 0, which is memory row 0
  // of the target: y grows with clip y here.
  gl_Position = vec4(pos.x / P.out_size.x * 2.0 - 1.0, pos.y / P.out_size.y * 2.0 - 1.0, 0.0, 1.0);
}
)glsl";

const char* const kCompositeFragmentShader =
    "#version 450 core\n" KR_COMPOSITE_PARAMS R"glsl(
layout(binding = 1) uniform sampler2D tex;
layout(binding = 3) uniform sampler3D lut;

layout(location = 0) in vec2 px;
layout(location = 0) out vec4 out_color;

// Signed distance to a box of half size h with corners rounded by r
// (clamped to the shorter half side); negative inside.
float sd_round_box(vec2 p, vec2 h, float r) {
  float rr = min(r, min(h.x, h.y));
  vec2 q = abs(p) - h + rr;
  return length(max(q, vec2(0.0))) + min(max(q.x, q.y), 0.0) - rr;
}

vec4 sample_tex(vec2 t) { return textureLod(tex, t, 0.0); }

vec3 gradient_color(float f_in) {
  float f = clamp(f_in, 0.0, 1.0);
  vec3 c = P.stops[0].rgb;
  for (uint i = 1u; i < P.stop_count; ++i) {
    vec4 a = P.stops[i - 1u];
    vec4 b = P.stops[i];
    if (f >= a.w) c = mix(a.rgb, b.rgb, clamp((f - a.w) / max(b.w - a.w, 1e-5), 0.0, 1.0));
  }
  return c;
}

// Blurred sample for modes 5 and 8; for now the plain sample.
vec4 blurred(vec2 t, vec2 lo, vec2 hi) { return sample_tex(clamp(t, lo, hi)); }

// The camera grade of mode 1; for now the colour passes unchanged.
vec3 camera_grade(vec3 c, vec2 t) { return c; }

void main() {
  vec2 c = P.dst.xy + P.dst.zw * 0.5;
  vec2 h = P.dst.zw * 0.5;
  vec2 p = px - c;
  float sd = sd_round_box(p, h, P.radius);
  float coverage = 1.0 - smoothstep(-0.5, 0.5, sd);
  vec2 q = (px - P.dst.xy) / P.dst.zw;
  if (P.mirror == 1u) q.x = 1.0 - q.x;
  vec2 t = mix(P.uv.xy, P.uv.zw, q);

  if (P.mode == 0u) {
    float a = coverage * P.alpha * P.color.a;
    out_color = vec4(P.color.rgb * a, a);
  } else if (P.mode == 2u) {
    vec2 d = P.grad_end - P.grad_start;
    float f = dot(px / P.out_size - P.grad_start, d) / max(dot(d, d), 1e-6);
    out_color = vec4(gradient_color(f), 1.0) * P.alpha;
  } else if (P.mode == 3u || P.mode == 5u || P.mode == 6u || P.mode == 7u) {
    // Shadows, blurred masks, highlights and clicks: not drawn yet.
    out_color = vec4(0.0);
  } else if (P.mode == 4u) {
    vec4 s = sample_tex(t);
    float inside = (q.x >= 0.0 && q.x <= 1.0 && q.y >= 0.0 && q.y <= 1.0) ? 1.0 : 0.0;
    out_color = s * P.alpha * inside;
  } else if (P.mode == 8u) {
    vec4 s = (P.extra.x > 0.0 || P.extra.y > 0.0) ? blurred(t, vec2(0.0), vec2(1.0)) : sample_tex(t);
    out_color = s * coverage * P.alpha;
  } else {
    vec3 rgb = sample_tex(t).rgb;
    if (P.grade == 1u) rgb = camera_grade(rgb, t);
    float a = coverage * P.alpha;
    out_color = vec4(rgb * a, a);
  }
}
)glsl";

}  // namespace kr::render
