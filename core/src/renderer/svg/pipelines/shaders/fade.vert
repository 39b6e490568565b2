#version 450
// Fade Shader, vertex stage: the quad's position only; the fragment stage works
// from window pixels.
layout(location = 0) in vec3 position;
layout(location = 1) in vec2 tex_coords;

void main() {
  gl_Position = vec4(position, 1.0);
}
