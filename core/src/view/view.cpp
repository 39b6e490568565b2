/*
 * Drives one clock run's renderer for the App. create_view builds the View around the pending SVG
 * renderer or, without a GPU, a message-page renderer. render_view polls the preparation while it
 * is pending, installs the finished renderer, then calls tick_view. tick_view decides whether a
 * frame is due, moves the wall-aligned next tick, updates the night fade and draws.
 * next_view_wakeup and resize_view serve the App's timer and window events, and running out of
 * memory on each path becomes a returned error.
 */
#include "core/src/view/view.hpp"

#include <cmath>
#include <new>

#include "core/src/face_file/face_file.hpp"
#include "core/src/log/log.hpp"
#include "core/src/renderer/message/message_renderer.hpp"
#include "core/src/renderer/svg/create_svg_renderer.hpp"
#include "core/src/view/next_tick.hpp"
#include "core/src/view/svg_renderer_creation.hpp"

namespace quillmere_core::view {
namespace {

constexpr std::string_view target = "quillmere_core::view";
// Spacing of frames while the brightness is still fading, used by next_view_wakeup.
constexpr auto frame_step = std::chrono::milliseconds(16);

// Any NaN counts as a change, so a NaN level always asks for a frame.
bool differs(float a, float b) { return std::isnan(a) || std::isnan(b) || a != b; }

}  // namespace

View new_view(const settings::Settings& settings, std::uint64_t period_ms, ViewClocks clocks) {
  View view;
  view.night = night::read_night_settings(settings);
  Instant now = clocks.monotonic();
  // next_tick equals creation time, so the first tick is due at once, and the first-frame log
  // measures from created.
  view.next_tick = view.created = view.last_frame = now;
  view.period_ms = period_ms;
  view.clocks = std::move(clocks);
  return view;
}

namespace {

// The settings are copied because the creation call takes them by value. SWF and Lottie faces are
// refused before any file is read.
std::expected<std::unique_ptr<PendingRenderer>, timing::RendererError> create_pending(
    const Face& face, const quillmere_platform::window::SharedWindow& window, const settings::Settings& settings) {
  settings::Settings settings_copy = settings;
  switch (face.kind) {
    case FaceKind::Swf:
      return std::unexpected(timing::RendererError::failed("SWF faces are not supported by this build"));
    case FaceKind::Lottie: return std::unexpected(timing::RendererError::failed("Lottie format not yet implemented"));
    case FaceKind::Svg: break;
  }
  std::string bytes;
  if (const auto* file = std::get_if<FileSource>(&face.source)) {
    constexpr std::string_view renderer_target = "quillmere_core::renderer::svg::renderer";
    log::info(renderer_target, "Loading SVG file: {}", file->path);
    // A file source is read on the calling thread. In-memory SVG text is copied out, because the
    // Face is const.
    auto text = face_file::read_face_file(file->path);
    if (!text) return std::unexpected(timing::RendererError::failed("Failed to load SVG: " + text.error()));
    log::info(renderer_target, "SVG loaded: {} bytes", text->size());
    bytes = std::move(*text);
  } else {
    bytes = std::get<SvgTextSource>(face.source).bytes;
  }
  return create_pending_svg_renderer(std::move(bytes), window, std::move(settings_copy));
}

// The frame's work; a failure of the first preparation is logged here.
std::expected<void, std::string> collect_and_tick(View& view) {
  if (view.pending) {
    auto poll = view.pending->poll_preview();
    // While the preparation runs, the View draws nothing and reports success.
    if (std::holds_alternative<PreviewNotReady>(poll)) return {};
    // pending is dropped before the outcome is inspected, so it is gone after both failure and
    // success.
    view.pending.reset();
    if (auto* failed = std::get_if<PreviewFailed>(&poll)) {
      log::error(target, "Renderer preparation failed: {}", failed->message);
      return std::unexpected(std::move(failed->message));
    }
    // The old renderer, if any, is destroyed before the new one is stored. A plain move-assignment
    // would store the new one first.
    view.renderer.reset();
    view.renderer = std::move(std::get<PreviewReady>(poll).renderer);
  }
  tick_view(view);
  return {};
}

}  // namespace

std::expected<std::unique_ptr<PendingRenderer>, timing::RendererError> create_renderer_blocking(
    const Face& face, const quillmere_platform::window::SharedWindow& window, const settings::Settings& settings) {
  // A bad_alloc from reading, copying, creating or wrapping lands here as Failed with the generic
  // text.
  try {
    return create_pending(face, window, settings);
  } catch (const std::bad_alloc&) {
    return std::unexpected(timing::RendererError::failed(std::string(renderer::svg::creation_out_of_memory_text)));
  }
}

std::expected<View, timing::RendererError> create_view(const Face& face,
                                                       const quillmere_platform::window::SharedWindow& window,
                                                       const settings::Settings& settings, std::uint64_t period_ms) {
  // The View is made before the renderer, so the first-frame log includes the creation time.
  View view = new_view(settings, period_ms);
  auto pending = create_renderer_blocking(face, window, settings);
  if (pending) {
    view.pending = std::move(*pending);
    return view;
  }
  // Only NoGpu goes on to the message page; every Failed error is returned as it is.
  if (pending.error().kind == timing::RendererError::Kind::Failed) return std::unexpected(std::move(pending.error()));
  log::error(target, "No GPU, showing a message instead of the clock: {}", pending.error());
  auto message = renderer::message::create_message_renderer(
      window, "The screensaver cannot run on this computer",
      {"No graphics card is available through Vulkan, Metal or Direct3D 12.", "This is usual in a virtual machine."});
  if (!message) return std::unexpected(std::move(message.error()));
  // The page gets a fresh View and the first is discarded, so its created instant falls after the
  // message renderer was made.
  View page = new_view(settings, period_ms);
  page.renderer = std::move(*message);
  return page;
}

std::expected<void, std::string> render_view(View& view) {
  try {
    return collect_and_tick(view);
  } catch (const std::bad_alloc&) {
    // The renderer may be left half way through its frame: the run ends rather
    // than draw from it again.
    log::error(target, "{}", frame_out_of_memory_text);
    return std::unexpected(std::string(frame_out_of_memory_text));
  }
}

void tick_view(View& view) {
  Instant now = view.clocks.monotonic();
  float level = view.fade.level_at(now);
  if (!view.renderer) return;
  bool due = now >= view.next_tick;
  // A frame is drawn when the tick is due, before the first frame, once the renderer's own wakeup
  // has passed, or when the fade level differs from the brightness last passed on.
  bool need = due || !view.first_frame_done;
  auto wakeup = view.renderer->next_wakeup();
  bool wake = wakeup && now >= *wakeup;
  if (!need && !wake && !differs(level, view.brightness)) return;

  // Only a due or first frame moves next_tick; wakeup and fade frames leave it where it is.
  if (need) view.next_tick = next_tick_after(now, wall_clock_unix_ms(view.clocks.wall()), view.period_ms);
  timing::ClockTime time = view.clocks.local();
  log::debug(target, "Time: {:02}:{:02}:{:02}", time.hour, time.minute, time.second);
  float goal = night::night_target_brightness(view.night, time.hour);
  // The first frame sets from and to both to the goal, so the run starts at the night level
  // without a fade. A later change of goal restarts the fade from the current level. For a goal
  // moving from 1.0 to 0.3, the level 500 ms in is 0.65.
  if (!view.fade.start) {
    view.fade = {now, goal, goal};
  } else if (goal != view.fade.to) {
    view.fade = {now, view.fade.level_at(now), goal};
  }
  // brightness is what the renderer was given. tick_view and next_view_wakeup compare it with the
  // fade level to tell whether the fade is still moving.
  view.brightness = view.fade.level_at(now);
  view.renderer->set_brightness(view.brightness);
  view.renderer->render(time);
  view.last_frame = now;
  if (!view.first_frame_done) {
    view.first_frame_done = true;
    log::info(target, "First frame rendered {} after start", log::format_duration(now - view.created));
  }
}

std::optional<Instant> next_view_wakeup(View& view) {
  std::optional<Instant> wakeup = view.renderer ? view.renderer->next_wakeup() : std::nullopt;
  float level = view.fade.level_at(view.clocks.monotonic());
  // Once the fade matches the brightness drawn, only the renderer's wakeup counts. Otherwise the
  // result is 16 ms after the last frame, or the renderer's wakeup if that is sooner.
  if (!differs(level, view.brightness)) return wakeup;
  Instant next_frame = view.last_frame + frame_step;
  if (!wakeup) return next_frame;
  return std::min(next_frame, *wakeup);
}

std::expected<void, std::string> resize_view(View& view, std::uint32_t width, std::uint32_t height) {
  try {
    // The installed renderer takes precedence. With neither renderer present, the call does
    // nothing and succeeds.
    if (view.renderer) {
      view.renderer->resize(width, height);
    } else if (view.pending) {
      view.pending->resize_pending(width, height);
    }
    return {};
  } catch (const std::bad_alloc&) {
    log::error(target, "{}", resize_out_of_memory_text);
    return std::unexpected(std::string(resize_out_of_memory_text));
  }
}

}  // namespace quillmere_core::view
