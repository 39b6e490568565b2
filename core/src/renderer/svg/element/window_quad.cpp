#include "core/src/renderer/svg/element/window_quad.hpp"

#include <algorithm>

namespace quillmere_core::renderer::svg::element {

Quad window_quad(float left, float top, float right, float bottom, PixelSize window) {
  // A side of 0 counts as 1, as for the full-window quad: nothing is shown then anyway.
  const float width = static_cast<float>(std::max(1u, window.width));
  const float height = static_cast<float>(std::max(1u, window.height));
  auto x = [&](float p) { return 2.0f * p / width - 1.0f; };
  auto y = [&](float p) { return 1.0f - 2.0f * p / height; };
  return {{
      {{x(left), y(bottom), 0.0f}, {0.0f, 1.0f}},
      {{x(right), y(bottom), 0.0f}, {1.0f, 1.0f}},
      {{x(right), y(top), 0.0f}, {1.0f, 0.0f}},
      {{x(left), y(top), 0.0f}, {0.0f, 0.0f}},
  }};
}

}  // namespace quillmere_core::renderer::svg::element
