#version 450
// Dynamic Shader, fragment stage: the texture where the turned coordinates fall on
// it, transparent elsewhere, so a turned texture never shows its clamped edges.
layout(set = 0, binding = 0) uniform texture2D t_texture;
layout(set = 0, binding = 1) uniform sampler t_sampler;
layout(location = 0) in vec2 tex_coords;
layout(location = 0) out vec4 color;

void main() {
  vec4 sampled = texture(sampler2D(t_texture, t_sampler), tex_coords);
  bool inside = all(greaterThanEqual(tex_coords, vec2(0.0))) && all(lessThanEqual(tex_coords, vec2(1.0)));
  color = inside ? sampled : vec4(0.0);
}
