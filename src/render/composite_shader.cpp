#include "render/composite_shader.hpp"

#include <cmath>
#include <cstdio>
#include <string>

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

namespace {

// Compiled after "#version", the variant's definitions of MODE (the mode,
// uint), GRADED (mode 1 runs the camera grade) and OVERLAY_BLUR (mode 8
// blurs), each a constant, and the blur's tap table (`spiral_table`).
const char* const kFragmentBody = KR_COMPOSITE_PARAMS R"glsl(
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

// The picture's size in pixels: a planar picture's texture holds its
// chroma planes under the luma rows.
vec2 picture_size() {
  vec2 s = vec2(textureSize(tex, 0));
  return PLANAR == 0 ? s : vec2(s.x, s.y / 1.5);
}

// Limited-range YUV to RGB, the matrix by PLANAR: 1 BT.709, 2 BT.601.
vec3 yuv_to_rgb(float y, float u, float v) {
  float l = 1.16438356 * (y - 16.0 / 255.0);
  float cb = u - 128.0 / 255.0;
  float cr = v - 128.0 / 255.0;
  if (PLANAR == 1)
    return clamp(vec3(l + 1.79274107 * cr, l - 0.21324861 * cb - 0.53290933 * cr, l + 2.11240179 * cb), 0.0, 1.0);
  return clamp(vec3(l + 1.59602679 * cr, l - 0.39176229 * cb - 0.81296765 * cr, l + 2.01723214 * cb), 0.0, 1.0);
}

vec4 sample_tex(vec2 t) {
  if (PLANAR == 0) return textureLod(tex, t, 0.0);
  vec2 storage = vec2(textureSize(tex, 0));
  vec2 size = picture_size();
  // The linear filter of the pixels as ffmpeg's conversion gives them,
  // each 2 x 2 block with its one chroma sample. The conversion is linear,
  // so the luma is filtered as it stands; between the two pixels of one
  // block the chroma stays, between two blocks it goes from one sample to
  // the next: a linear sample of the chroma plane at a point moved so.
  vec2 p = clamp(t * size, vec2(0.5), size - 0.5);
  float y = textureLod(tex, p / storage, 0.0).r;
  vec2 f = p - 0.5;
  vec2 first = floor(f);
  vec2 block = floor(first * 0.5);
  vec2 c = clamp(block + 0.5 + (first - 2.0 * block) * (f - first), vec2(0.5), size * 0.5 - 0.5);
  float u = textureLod(tex, (c + vec2(0.0, size.y)) / storage, 0.0).r;
  float v = textureLod(tex, (c + vec2(size.x * 0.5, size.y)) / storage, 0.0).r;
  return vec4(yuv_to_rgb(y, u, v), 1.0);
}

vec3 gradient_color(float f_in) {
  float f = clamp(f_in, 0.0, 1.0);
  vec3 c = P.stops[0].rgb;
  for (uint i = 1u; i < min(P.stop_count, 8u); ++i) {
    vec4 a = P.stops[i - 1u];
    vec4 b = P.stops[i];
    if (f >= a.w) c = mix(a.rgb, b.rgb, clamp((f - a.w) / max(b.w - a.w, 1e-5), 0.0, 1.0));
  }
  return c;
}

// Interleaved gradient noise: a fixed value in 0..1 per pixel.
float ign(vec2 p) { return fract(52.9829189 * fract(0.06711056 * p.x + 0.00583715 * p.y)); }

// The weighted mean of 64 taps on a Vogel spiral of radius extra.xy around
// t, turned per pixel by the noise. SPIRAL[i] holds tap i unturned,
// (cos, sin)(i × 2.39996323) × r_i with r_i = sqrt((i + 0.5) / 64), and its
// weight exp(-2 r_i²); SPIRAL_WEIGHTS is the sum of the weights. Taps stay
// inside the clip window lo..hi shrunk by half a texel, so that the filter
// never reads a texel outside it; a window narrower than a texel collapses
// to its centre.
vec4 blurred(vec2 t, vec2 lo, vec2 hi) {
  vec2 half_texel = 0.5 / picture_size();
  vec2 mid = (lo + hi) * 0.5;
  vec2 a = min(lo + half_texel, mid);
  vec2 b = max(hi - half_texel, mid);
  float phase = ign(px) * 6.28318530;
  float cp = cos(phase);
  float sp = sin(phase);
  vec4 sum = vec4(0.0);
  for (int i = 0; i < 64; ++i) {
    vec4 tap = SPIRAL[i];
    vec2 offset = vec2(cp * tap.x - sp * tap.y, sp * tap.x + cp * tap.y) * P.extra.xy;
    sum += sample_tex(clamp(t + offset, a, b)) * tap.z;
  }
  return sum / SPIRAL_WEIGHTS;
}

float luma(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }

// Turns the hue by `turns` full turns in YIQ space.
vec3 rotate_hue(vec3 c, float turns) {
  float y = 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
  float i = 0.596 * c.r - 0.274 * c.g - 0.322 * c.b;
  float q = 0.211 * c.r - 0.523 * c.g + 0.312 * c.b;
  float a = turns * 6.28318530;
  float ca = cos(a);
  float sa = sin(a);
  float i2 = ca * i - sa * q;
  float q2 = sa * i + ca * q;
  return vec3(y + 0.956 * i2 + 0.621 * q2, y - 0.272 * i2 - 0.647 * q2, y - 1.106 * i2 + 1.703 * q2);
}

// The look-up table's colour for c. The table covers its domain
// (stops[0].xyz to stops[1].xyz); texel centres lie half a texel in.
vec3 lut_color(vec3 c) {
  float n = P.grade_d.x;
  vec3 lo = P.stops[0].xyz;
  vec3 span = max(P.stops[1].xyz - lo, vec3(1e-6));
  vec3 u = clamp((c - lo) / span, 0.0, 1.0);
  return textureLod(lut, u * ((n - 1.0) / n) + 0.5 / n, 0.0).rgb;
}

// The camera grade of mode 1, applied to the colour c sampled at t.
vec3 camera_grade(vec3 c, vec2 t) {
  float sharpen = P.grade_c.w;
  if (sharpen > 0.0) {
    vec2 dx = vec2(P.grade_d.y, 0.0);
    vec2 dy = vec2(0.0, P.grade_d.z);
    vec3 n = sample_tex(t + dx).rgb + sample_tex(t - dx).rgb + sample_tex(t + dy).rgb + sample_tex(t - dy).rgb;
    c = c + (c - n * 0.25) * sharpen * 1.5;
  }
  float temperature = P.grade_a.x;
  float tint = P.grade_a.y;
  c *= vec3(1.0 + 0.25 * temperature + 0.12 * tint, 1.0 - 0.2 * tint, 1.0 - 0.25 * temperature + 0.12 * tint);
  c += P.grade_offset.rgb;
  c += P.grade_lift.rgb * (1.0 - c);
  c = pow(max(c, vec3(0.0)), P.grade_gamma.rgb);
  c *= P.grade_gain.rgb;
  c = (c - P.grade_a.w) * P.grade_a.z + P.grade_a.w;
  float y = clamp(luma(c), 0.0, 1.0);
  c += P.grade_b.x * 0.3 * (1.0 - y) * (1.0 - y);
  c += P.grade_b.y * 0.3 * y * y;
  y = luma(c);
  float s = clamp(max(c.r, max(c.g, c.b)) - min(c.r, min(c.g, c.b)), 0.0, 1.0);
  c = mix(vec3(y), c, 1.0 + P.grade_b.z * (1.0 - s));
  c = mix(vec3(luma(c)), c, P.grade_b.w);
  if (P.grade_c.x != 0.0) c = rotate_hue(c, P.grade_c.x);
  if (P.grade_c.y > 0.0) c = mix(c, lut_color(c), P.grade_c.y);
  if (P.grade_c.z > 0.0) {
    float seed = P.grade_d.w;
    float g = ign(px + vec2(seed * 17.0, seed * 29.0)) - 0.5;
    c += g * P.grade_c.z * 0.18;
  }
  return clamp(c, 0.0, 1.0);
}

void main() {
  vec2 c = P.dst.xy + P.dst.zw * 0.5;
  vec2 h = P.dst.zw * 0.5;
  vec2 p = px - c;
  float sd = sd_round_box(p, h, P.radius);
  float coverage = 1.0 - smoothstep(-0.5, 0.5, sd);
  vec2 q = (px - P.dst.xy) / P.dst.zw;
  if (P.mirror == 1u) q.x = 1.0 - q.x;
  vec2 t = mix(P.uv.xy, P.uv.zw, q);

  if (MODE == 0u) {
    float a = coverage * P.alpha * P.color.a;
    out_color = vec4(P.color.rgb * a, a);
  } else if (MODE == 2u) {
    vec2 d = P.grad_end - P.grad_start;
    float f = dot(px / P.out_size - P.grad_start, d) / max(dot(d, d), 1e-6);
    out_color = vec4(gradient_color(f), 1.0) * P.alpha;
  } else if (MODE == 3u) {
    // The caster moved by the offset, feathered from half a blur radius
    // inside its edge to one outside; the falloff fades it with the
    // distance from the caster itself.
    float sd_b = sd_round_box(p - P.grad_start, h, P.radius);
    float k = 1.0 - smoothstep(-P.blur * 0.5, P.blur, sd_b);
    if (P.extra.x > 0.0) {
      float fade = 1.0 - clamp(sd / P.extra.x, 0.0, 1.0);
      k *= fade * fade;
    }
    float a = k * P.alpha;
    out_color = vec4(P.color.rgb * a, a);
  } else if (MODE == 4u) {
    vec4 s = sample_tex(t);
    float inside = (q.x >= 0.0 && q.x <= 1.0 && q.y >= 0.0 && q.y <= 1.0) ? 1.0 : 0.0;
    out_color = s * P.alpha * inside;
  } else if (MODE == 5u) {
    vec4 b = blurred(t, P.grad_start, P.grad_end);
    vec3 rgb = mix(b.rgb, P.color.rgb, P.extra.z);
    float a = coverage * P.alpha;
    out_color = vec4(rgb * a, a);
  } else if (MODE == 6u) {
    float open = 1.0;
    for (uint i = 0u; i < min(P.stop_count, 8u); ++i) {
      vec4 hole = P.stops[i];
      float inside = 1.0 - smoothstep(-0.5, 0.5, sd_round_box(px - (hole.xy + hole.zw * 0.5), hole.zw * 0.5, 0.0));
      open *= 1.0 - inside;
    }
    float a = coverage * open * P.color.a * P.alpha;
    out_color = vec4(P.color.rgb * a, a);
  } else if (MODE == 7u) {
    // A disc with a ring straddling its edge, the ring over the disc.
    float d = length(p);
    float r = P.extra.x;
    float w = P.extra.y;
    float disc = 1.0 - smoothstep(r - 0.75, r + 0.75, d);
    float ring = w > 0.0 ? 1.0 - smoothstep(w, w + 1.0, abs(d - r)) : 0.0;
    float e = ring * P.stops[0].a;
    float fa = disc * (1.0 - e) * P.color.a;
    out_color = vec4((P.stops[0].rgb * e + P.color.rgb * fa) * P.alpha, (e + fa) * P.alpha);
  } else if (MODE == 8u) {
    vec4 s = OVERLAY_BLUR ? blurred(t, vec2(0.0), vec2(1.0)) : sample_tex(t);
    out_color = s * coverage * P.alpha;
  } else {
    vec3 rgb = sample_tex(t).rgb;
    if (GRADED) rgb = camera_grade(rgb, t);
    float a = coverage * P.alpha;
    out_color = vec4(rgb * a, a);
  }
}
)glsl";

struct VariantDefinition {
  unsigned mode;
  bool graded;
  bool overlay_blur;
};

VariantDefinition definition(ShaderVariant variant) {
  switch (variant) {
    case ShaderVariant::Solid: return {0, false, false};
    case ShaderVariant::Textured: return {1, false, false};
    case ShaderVariant::GradedTextured: return {1, true, false};
    case ShaderVariant::Gradient: return {2, false, false};
    case ShaderVariant::Shadow: return {3, false, false};
    case ShaderVariant::Sprite: return {4, false, false};
    case ShaderVariant::MaskBlur: return {5, false, false};
    case ShaderVariant::Highlight: return {6, false, false};
    case ShaderVariant::Click: return {7, false, false};
    case ShaderVariant::Premultiplied: return {8, false, false};
    case ShaderVariant::BlurredPremultiplied: return {8, false, true};
  }
  return {1, false, false};
}

// The blur's 64 taps, worked out once here instead of per pixel: the
// unturned offset of tap i on the unit spiral and its weight.
std::string spiral_table() {
  std::string table = "const vec4 SPIRAL[64] = vec4[64](";
  double weights = 0;
  char entry[96];
  for (int i = 0; i < 64; ++i) {
    const double r = std::sqrt((i + 0.5) / 64);
    const double angle = i * 2.39996323;
    const double w = std::exp(-2 * r * r);
    weights += w;
    std::snprintf(entry, sizeof entry, "%svec4(%.9g, %.9g, %.9g, 0.0)", i ? ", " : "", std::cos(angle) * r,
                  std::sin(angle) * r, w);
    table += entry;
  }
  std::snprintf(entry, sizeof entry, ");\nconst float SPIRAL_WEIGHTS = %.9g;\n", weights);
  return table + entry;
}

}  // namespace

ShaderVariant shader_variant(const Params& params) {
  switch (static_cast<ShaderMode>(params.mode)) {
    case ShaderMode::Solid: return ShaderVariant::Solid;
    case ShaderMode::Gradient: return ShaderVariant::Gradient;
    case ShaderMode::Shadow: return ShaderVariant::Shadow;
    case ShaderMode::Sprite: return ShaderVariant::Sprite;
    case ShaderMode::MaskBlur: return ShaderVariant::MaskBlur;
    case ShaderMode::Highlight: return ShaderVariant::Highlight;
    case ShaderMode::Click: return ShaderVariant::Click;
    case ShaderMode::Premultiplied:
      return params.extra.x > 0 || params.extra.y > 0 ? ShaderVariant::BlurredPremultiplied
                                                      : ShaderVariant::Premultiplied;
    default: return params.grade == 1 ? ShaderVariant::GradedTextured : ShaderVariant::Textured;
  }
}

std::string composite_fragment_shader(ShaderVariant variant, PictureFormat sampled) {
  const VariantDefinition d = definition(variant);
  std::string source = "#version 450 core\n";
  source += "#define PLANAR " + std::to_string(static_cast<int>(sampled)) + "\n";
  source += "#define MODE " + std::to_string(d.mode) + "u\n";
  source += std::string("#define GRADED ") + (d.graded ? "true" : "false") + "\n";
  source += std::string("#define OVERLAY_BLUR ") + (d.overlay_blur ? "true" : "false") + "\n";
  return source + spiral_table() + kFragmentBody;
}

}  // namespace kr::render
