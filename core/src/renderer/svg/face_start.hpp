#pragma once

// What every way of drawing a face starts from: its metadata read with the
// settings, the bounds rewrite, the clear colour and the first look at a time.
// Main thread; plain data out.

#include <expected>
#include <string>
#include <string_view>

#include "core/src/renderer/svg/preparation/layered_face.hpp"
#include "core/src/settings/settings.hpp"
#include "core/src/timing/clock_time.hpp"
#include "platform/gpu/gpu.hpp"

namespace quillmere_core::renderer::svg {

struct FaceStart {
  StyleState style;  // the bounded face text and its metadata, with the first look's values
  LayeredFace face;  // the first look
  quillmere_platform::gpu::Color clear_color;
};

// Logs the face's size and its clock elements as creation does; the error text of
// the metadata, the bounds rewrite or the first look on failure. Memory that runs
// out is the error of the step it ran out in, or face_start_out_of_memory_text.
inline constexpr std::string_view face_start_out_of_memory_text = "Out of memory while reading the face";
std::expected<FaceStart, std::string> start_face(std::string_view svg_text, const settings::Settings& settings,
                                                 const timing::ClockTime& time);

}  // namespace quillmere_core::renderer::svg
