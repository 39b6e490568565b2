#version 450
#extension GL_EXT_samplerless_texture_functions : require
// Crossfade Shader, fragment stage: the old frame's texel at this pixel times the
// opacity. The old frame is opaque, so this is a premultiplied colour that blends
// as opacity x old + (1 - opacity) x new.
layout(set = 0, binding = 0) uniform texture2D old_frame;
layout(set = 0, binding = 1) uniform Opacity {
  vec4 opacity;
};
layout(location = 0) out vec4 color;

void main() {
  color = texelFetch(old_frame, ivec2(gl_FragCoord.xy), 0) * opacity;
}
