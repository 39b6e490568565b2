#pragma once

// The View: between the App and the renderer. It owns the one renderer of a
// clock run (or, while the first preparation of an SVG face runs, the pending
// renderer), decides when a frame is due, reads the local clock into a
// ClockTime, dims the picture by the night rule with a one-second fade, and
// drives the renderer.
//
// Main thread only (the event loop's callbacks); it shares nothing with other
// threads beyond what its renderer shares with its preparation workers.
// Not offered: drawing by itself, timers (the App sleeps until the instants the
// View names).

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/src/night/night_settings.hpp"
#include "core/src/settings/settings.hpp"
#include "core/src/timing/clock_renderer.hpp"
#include "core/src/timing/clock_time.hpp"
#include "core/src/timing/renderer_error.hpp"
#include "core/src/view/brightness_fade.hpp"
#include "core/src/view/face.hpp"
#include "core/src/view/pending_renderer.hpp"
#include "platform/window/shared_window.hpp"

namespace quillmere_core::view {

using Instant = std::chrono::steady_clock::time_point;

// The clocks a View reads; the real ones unless a test puts in its own.
struct ViewClocks {
  std::function<Instant()> monotonic = [] { return std::chrono::steady_clock::now(); };
  std::function<std::chrono::system_clock::time_point()> wall = [] { return std::chrono::system_clock::now(); };
  std::function<timing::ClockTime()> local = [] { return timing::local_clock_time(); };
};

struct View {
  // Present from creation until the first preparation has been collected.
  std::unique_ptr<PendingRenderer> pending;
  Instant next_tick;
  Instant created;
  Instant last_frame;
  BrightnessFade fade;
  night::NightSettings night;
  std::unique_ptr<timing::ClockRenderer> renderer;
  std::uint64_t period_ms = 1000;
  float brightness = 1.0f;  // last passed to the renderer
  bool first_frame_done = false;
  ViewClocks clocks;
};

// A View with neither renderer yet: the night settings read, every instant now.
View new_view(const settings::Settings& settings, std::uint64_t period_ms, ViewClocks clocks = {});

// The errors of memory that runs out on the View's paths, where the renderer's
// own steps do not say so: a frame, a resize.
inline constexpr std::string_view frame_out_of_memory_text = "Out of memory while drawing the clock";
inline constexpr std::string_view resize_out_of_memory_text = "Out of memory while following a resize of the window";

// The pending GPU renderer of the face, made on the calling thread. Errors: an
// SWF or Lottie face, an unreadable face file (Failed), the renderer's own, and
// memory that runs out (Failed, "Out of memory while creating the renderer"
// where no step says so), never an exception for it.
std::expected<std::unique_ptr<PendingRenderer>, timing::RendererError> create_renderer_blocking(
    const Face& face, const quillmere_platform::window::SharedWindow& window, const settings::Settings& settings);

// A View for the face on the window; without a GPU, one that shows the message
// page. Errors: Failed from renderer creation, or the message page's own.
std::expected<View, timing::RendererError> create_view(const Face& face,
                                                       const quillmere_platform::window::SharedWindow& window,
                                                       const settings::Settings& settings, std::uint64_t period_ms);

// One redraw: collects the first preparation while pending, then ticks. Error:
// the first preparation failed, or memory ran out while the frame was made
// (frame_out_of_memory_text); either is logged here, and the run ends with it.
// A frame that runs out of memory is not skipped: the renderer may be left half
// way through updating its objects, so it is not drawn from again.
std::expected<void, std::string> render_view(View& view);

// Draws a frame when one is due, the renderer asks for one, or the brightness
// moves.
void tick_view(View& view);

// The earliest instant the View needs a frame for its own reasons, or none.
std::optional<Instant> next_view_wakeup(View& view);

// A new inner size for the installed renderer, or for the pending one. Error:
// memory ran out while the renderer followed it (resize_out_of_memory_text,
// logged here); the run ends with it, as after a frame that ran out.
std::expected<void, std::string> resize_view(View& view, std::uint32_t width, std::uint32_t height);

}  // namespace quillmere_core::view
