#version 450
// The colour of a uniform buffer, bound with a dynamic offset.
layout(set = 0, binding = 0) uniform Solid { vec4 color; } solid;
layout(location = 0) out vec4 out_color;
void main() { out_color = solid.color; }
