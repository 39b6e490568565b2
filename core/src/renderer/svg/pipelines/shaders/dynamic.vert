#version 450
// Dynamic Shader, vertex stage: turns the texture coordinates about the pivot in
// square units (the horizontal offset scaled by the texture's aspect first, so a
// non-square texture does not shear), then shifts them by column 3.
layout(location = 0) in vec3 position;
layout(location = 1) in vec2 tex_coords;
layout(location = 0) out vec2 out_tex_coords;

layout(set = 1, binding = 0) uniform Transform {
  mat4 matrix;  // column 0: m00, m01; column 1: m10, m11; column 3: the shift
  vec4 pivot;   // x, y: the pivot in texture coordinates; z: width / height
} transform;

void main() {
  float aspect = transform.pivot.z;
  vec2 centre = transform.pivot.xy;
  vec2 offset = tex_coords - centre;
  offset.x = offset.x * aspect;
  vec2 rotated;
  rotated.x = transform.matrix[0][0] * offset.x + transform.matrix[0][1] * offset.y;
  rotated.y = transform.matrix[1][0] * offset.x + transform.matrix[1][1] * offset.y;
  rotated.x = rotated.x / aspect;
  out_tex_coords = rotated + centre - transform.matrix[3].xy;
  gl_Position = vec4(position, 1.0);
}
