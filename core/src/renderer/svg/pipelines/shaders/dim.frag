#version 450
// Dim Shader, fragment stage: nothing of its own; the dim pipeline's blend turns
// the target's colour into that colour times the blend constant.
layout(location = 0) out vec4 color;

void main() {
  color = vec4(0.0);
}
