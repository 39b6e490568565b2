#version 450
// Crossfade and Dim Shaders, vertex stage: vertices 0, 1, 2 give (-1, -1), (3, -1)
// and (-1, 3), one triangle covering the whole target.
void main() {
  uint i = uint(gl_VertexIndex);
  float x = float((i << 1u) & 2u) * 2.0 - 1.0;
  float y = float(i & 2u) * 2.0 - 1.0;
  gl_Position = vec4(x, y, 0.0, 1.0);
}
