#pragma once

// For tests and benchmarks: a face read with its own option values and bounded
// as renderer creation bounds it, as a `StyleState` before its first look.

#include <string>

#include "core/src/metadata/parser/parse_metadata.hpp"
#include "core/src/renderer/svg/preparation/layered_face.hpp"
#include "core/src/svg/bounds.hpp"

namespace quillmere_core::renderer::svg {

// An empty state when the face does not read.
inline StyleState face_style(std::string text) {
  auto metadata = metadata::parse_metadata(text, {});
  if (!metadata) return {};
  if (metadata->bounds) {
    auto bounded = quillmere_core::svg::apply_bounds(text, *metadata->bounds);
    if (!bounded) return {};
    text = std::move(*bounded);
  }
  return StyleState{std::move(text), std::move(*metadata), std::nullopt, 0.0f};
}

}  // namespace quillmere_core::renderer::svg
