#version 450
// Fade Shader, fragment stage: at each window pixel, the old digit's texel (inside
// from_rect) and the new one's (inside to_rect), mixed by progress. Outside its
// rectangle a digit counts as transparent.
layout(set = 0, binding = 0) uniform texture2D from_texture;
layout(set = 0, binding = 1) uniform texture2D to_texture;
layout(set = 0, binding = 2) uniform sampler glyph_sampler;

layout(set = 1, binding = 0) uniform Fade {
  vec4 from_rect;  // x, y, width, height in window pixels
  vec4 to_rect;
  float progress;  // 0: only the old digit, 1: only the new one
} fade;

layout(location = 0) out vec4 color;

vec4 texel_at(texture2D picture, vec4 rect, vec2 pixel) {
  vec2 uv = (pixel - rect.xy) / rect.zw;
  vec4 texel = textureLod(sampler2D(picture, glyph_sampler), uv, 0.0);
  bool inside = all(greaterThanEqual(uv, vec2(0.0))) && all(lessThanEqual(uv, vec2(1.0)));
  return inside ? texel : vec4(0.0);
}

void main() {
  vec2 p = gl_FragCoord.xy;  // pixel centres, origin top left
  vec4 a = texel_at(from_texture, fade.from_rect, p);
  vec4 b = texel_at(to_texture, fade.to_rect, p);
  color = a + (b - a) * fade.progress;
}
