#version 450
// The texture stretched over the target.
layout(set = 0, binding = 0) uniform texture2D picture;
layout(set = 0, binding = 1) uniform sampler picture_sampler;
layout(location = 0) out vec4 out_color;
void main() {
  out_color = texture(sampler2D(picture, picture_sampler), gl_FragCoord.xy / vec2(64.0));
}
