#version 450
// Positions straight from the vertex buffer (pixel space of an 8 x 8 target).
layout(location = 0) in vec2 position;
void main() {
  gl_Position = vec4(position / 4.0 - 1.0, 0.0, 1.0);
  gl_Position.y = -gl_Position.y;  // y down, as in window pixels
  gl_PointSize = 1.0;
}
