#version 450
// Static Shader, vertex stage: the quad's position as it is, its texture
// coordinates passed on (VertexInput: position at 0, tex_coords at 1;
// VertexOutput: the position, tex_coords at 0).
layout(location = 0) in vec3 position;
layout(location = 1) in vec2 tex_coords;
layout(location = 0) out vec2 out_tex_coords;

void main() {
  out_tex_coords = tex_coords;
  gl_Position = vec4(position, 1.0);
}
