/*
 * Tests the clock view's scheduling and drawing with fake clocks and fake renderers. The areas
 * covered are the time of the next tick within its period, the one-second brightness fade, which
 * wake-up comes first, the hand-over from a pending renderer to a ready one, and the errors logged
 * when preparation fails or memory runs out. Each fake keeps what it sees in a shared Record, so a
 * test can read and steer it after the view owns the fake. FakeClocks must outlive the view, whose
 * clock functions read its fields through a captured pointer.
 */
#include "core/src/view/view.hpp"

#include <gtest/gtest.h>

#include <new>

#include "core/src/log/log.hpp"
#include "core/src/log/testing/log_line.hpp"
#include "core/src/view/next_tick.hpp"

namespace quillmere_core::view {
namespace {

using namespace std::chrono_literals;
using log::test_support::log_line;
using settings::SettingValue;
using ::testing::ElementsAre;

// A clock run's time, set by the test.
struct FakeClocks {
  Instant now = Instant{} + 1000h;
  // The wall clock sits 400 ms into a second while the local time reads 20:59:59.400; the tests
  // that expect a first tick 605 ms away depend on that offset.
  std::chrono::system_clock::time_point wall = std::chrono::system_clock::time_point{} + 1000h + 400ms;
  timing::ClockTime local = *timing::ClockTime::from_fields(2024, 3, 5, 20, 59, 59, 400);

  // Moves the monotonic and wall clocks together but never the local time; a test that wants a new
  // local reading sets local itself, as the fade test does at 21:00.
  void advance(std::chrono::milliseconds step) {
    now += step;
    wall += step;
  }
  ViewClocks clocks() {
    // Each function reads its field at call time through this, so changes the test makes after the
    // view is built are seen, and the FakeClocks must outlive the view.
    return {[this] { return now; }, [this] { return wall; }, [this] { return local; }};
  }
};

struct Frame {
  timing::ClockTime time;
  float brightness;
};

struct FakeRenderer final : timing::ClockRenderer {
  struct Record {
    std::vector<Frame> frames;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> resizes;
    std::optional<Instant> wakeup;
    // Stays -1 until the view calls set_brightness; each frame records the brightness in force
    // when it was drawn.
    float brightness = -1;
    bool out_of_memory = false;  // frames and resizes throw std::bad_alloc
  };
  explicit FakeRenderer(std::shared_ptr<Record> record) : record(std::move(record)) {}
  void render(const timing::ClockTime& time) override {
    if (record->out_of_memory) throw std::bad_alloc();
    record->frames.push_back({time, record->brightness});
  }
  void resize(std::uint32_t w, std::uint32_t h) override {
    if (record->out_of_memory) throw std::bad_alloc();
    record->resizes.emplace_back(w, h);
  }
  std::optional<Instant> next_wakeup() override { return record->wakeup; }
  void set_brightness(float b) override { record->brightness = b; }
  std::shared_ptr<Record> record;
};

struct FakePending final : PendingRenderer {
  struct Record {
    std::vector<PreviewPoll> answers;  // taken from the front, NotReady when empty
    std::vector<std::pair<std::uint32_t, std::uint32_t>> resizes;
    int polls = 0;
  };
  explicit FakePending(std::shared_ptr<Record> record) : record(std::move(record)) {}
  // Counts every poll, NotReady answers included, so a test can check that the view kept polling.
  PreviewPoll poll_preview() override {
    ++record->polls;
    if (record->answers.empty()) return PreviewNotReady{};
    PreviewPoll answer = std::move(record->answers.front());
    record->answers.erase(record->answers.begin());
    return answer;
  }
  void resize_pending(std::uint32_t w, std::uint32_t h) override { record->resizes.emplace_back(w, h); }
  std::optional<Instant> last_loading_frame() const override { return std::nullopt; }
  std::shared_ptr<Record> record;
};

// Night brightness is given as a percent; with the defaults the night runs from 21 to 7 at 30
// percent, which the view draws as 0.3.
settings::Settings night_settings(const char* mode, int start = 21, int end = 7, int percent = 30) {
  settings::Settings s;
  settings::insert_setting(s, "nightmode", SettingValue::Choice(mode));
  settings::insert_setting(s, "nightstart", SettingValue::Number(start));
  settings::insert_setting(s, "nightend", SettingValue::Number(end));
  settings::insert_setting(s, "nightbrightness", SettingValue::Number(percent));
  return s;
}

// Members are built in declaration order, so clocks and record exist before view, whose clock
// functions and fake renderer point at them; the fake is installed after new_view returns.
struct InstalledView {
  FakeClocks clocks;
  std::shared_ptr<FakeRenderer::Record> record = std::make_shared<FakeRenderer::Record>();
  View view;
  explicit InstalledView(const settings::Settings& s = {}, std::uint64_t period = 1000)
      : view(new_view(s, period, clocks.clocks())) {
    view.renderer = std::make_unique<FakeRenderer>(record);
  }
};

TEST(NextTick, FallsFiveMillisecondsAfterTheNextWholePeriod) {
  const Instant now = Instant{} + 5s;
  struct Case {
    std::uint64_t unix_ms;
    std::uint64_t period;
    std::chrono::milliseconds after;
  };
  // Worked case: at .400 with a period of 1000 the next whole second is 600 ms away, plus 5 ms
  // gives 605. At exactly .000 the next period is a full 1000 ms away, giving 1005, not 5.
  const Case cases[] = {
      {1'700'000'000'400, 1000, 605ms},  {1'700'000'000'996, 1000, 9ms},
      {1'700'000'000'000, 1000, 1005ms}, {1'700'000'000'999, 1000, 6ms},
      {1'700'000'000'123, 0, 6ms},  // a period of 0 counts as 1 ms
      {1'700'000'000'123, 1, 6ms},       {0, 250, 255ms},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(next_tick_after(now, c.unix_ms, c.period) - now, c.after) << c.unix_ms << " / " << c.period;
  }
}

TEST(NextTick, AWallClockBefore1970CountsAsZero) {
  using std::chrono::system_clock;
  // Times before the Unix epoch clamp to 0 rather than wrapping the unsigned millisecond count.
  EXPECT_EQ(wall_clock_unix_ms(system_clock::time_point{} - 5s), 0u);
  EXPECT_EQ(wall_clock_unix_ms(system_clock::time_point{} + 1234ms), 1234u);
}

TEST(BrightnessFadeLevel, MovesLinearlyForOneSecondThenStays) {
  const Instant start = Instant{} + 10s;
  BrightnessFade fade{start, 1.0f, 0.2f};
  EXPECT_FLOAT_EQ(fade.level_at(start), 1.0f);
  // A quarter of the second moves a quarter of the way: 1.0 + (0.2 - 1.0) * 0.25 = 0.8.
  EXPECT_FLOAT_EQ(fade.level_at(start + 250ms), 0.8f);
  EXPECT_FLOAT_EQ(fade.level_at(start + 1s), 0.2f);
  EXPECT_FLOAT_EQ(fade.level_at(start + 7s), 0.2f);
  // A default-built fade reads 1.0 at any time.
  EXPECT_FLOAT_EQ(BrightnessFade{}.level_at(start), 1.0f);
}

TEST(TickView, TheFirstFrameIsDrawnAtTheNightTargetWithoutAFade) {
  InstalledView v(night_settings("on", 21, 7, 40));
  log::LogCapture capture;
  tick_view(v.view);
  ASSERT_EQ(v.record->frames.size(), 1u);
  EXPECT_FLOAT_EQ(v.record->frames[0].brightness, 0.4f);
  EXPECT_EQ(v.record->frames[0].time, v.clocks.local);
  EXPECT_TRUE(v.view.first_frame_done);
  // Wall clock at .400: the next tick is 605 ms away.
  EXPECT_EQ(v.view.next_tick - v.clocks.now, 605ms);
  // With no fade running and no renderer wake-up there is nothing earlier than next_tick to
  // report; the tests below then fall back to next_tick.
  EXPECT_EQ(next_view_wakeup(v.view), std::nullopt);

  std::vector<std::string> messages;
  for (const auto& line : capture.lines()) {
    // Only the view's own lines are compared, since other targets may log during the tick.
    if (line.target == "quillmere_core::view") messages.push_back(line.message);
  }
  EXPECT_EQ(messages, (std::vector<std::string>{"Time: 20:59:59", "First frame rendered 0ns after start"}));
}

TEST(TickView, DrawsOnlyWhenATickIsDueOrTheRendererAsks) {
  InstalledView v;
  tick_view(v.view);
  // The first tick at .400 set the next tick 605 ms ahead, so 600 ms is still 5 ms short of it.
  v.clocks.advance(600ms);
  tick_view(v.view);
  EXPECT_EQ(v.record->frames.size(), 1u) << "not due yet";

  v.record->wakeup = v.clocks.now;
  tick_view(v.view);
  EXPECT_EQ(v.record->frames.size(), 2u) << "the renderer's wake-up has come";
  EXPECT_EQ(v.view.next_tick - v.clocks.now, 5ms) << "a wake-up frame leaves the tick where it was";

  v.record->wakeup.reset();
  v.clocks.advance(5ms);
  tick_view(v.view);
  EXPECT_EQ(v.record->frames.size(), 3u) << "the tick is due";
  // The wall clock read .005: 995 ms to the next second, and 5 ms after it.
  EXPECT_EQ(v.view.next_tick - v.clocks.now, 1000ms);
  // No night mode is set, so the default settings draw at full brightness.
  EXPECT_FLOAT_EQ(v.record->frames.back().brightness, 1.0f);
}

// The wake-ups wait on the monotonic clock; the wall clock only places the tick
// within its period. A wall clock set back or forward (by the user, by NTP) must
// neither hold the clock still nor make it race.
TEST(TickView, AWallClockThatStepsAloneKeepsTheNextWakeUpWithinOnePeriod) {
  struct Step {
    const char* name;
    std::chrono::milliseconds wall_step;
  };
  const Step steps[] = {
      {"back an hour", -1h},
      {"forward a day", 24h},
      {"back an hour and a part of a second", -1h - 337ms},
      {"forward a day and a part of a second", 24h + 999ms},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    InstalledView v;
    tick_view(v.view);
    ASSERT_EQ(v.record->frames.size(), 1u);
    for (int tick = 0; tick < 5; ++tick) {
      // The monotonic clock runs on to the wake-up the App would wait for; the
      // wall clock moves with it, and at the second tick it steps by itself.
      auto wakeup = next_view_wakeup(v.view).value_or(v.view.next_tick);
      ASSERT_GT(wakeup, v.clocks.now);
      ASSERT_LE(wakeup - v.clocks.now, 1000ms + 5ms) << "at tick " << tick;
      // advance takes whole milliseconds, so the wait is rounded up to land at or after the
      // wake-up, never before it.
      v.clocks.advance(std::chrono::ceil<std::chrono::milliseconds>(wakeup - v.clocks.now));
      // Only the wall clock jumps; monotonic time carries on, and every later wake-up must still
      // come within one period plus the 5 ms offset.
      if (tick == 1) v.clocks.wall += step.wall_step;
      tick_view(v.view);
      ASSERT_EQ(v.record->frames.size(), 2u + tick) << "each wake-up draws its tick";
    }
    const auto after = next_view_wakeup(v.view).value_or(v.view.next_tick);
    EXPECT_LE(after - v.clocks.now, 1000ms + 5ms);
  }
}

TEST(TickView, AChangeOfTargetFadesOverOneSecondWithFramesEvery16Ms) {
  InstalledView v(night_settings("schedule", 21, 7, 30));
  tick_view(v.view);
  ASSERT_FLOAT_EQ(v.record->frames.back().brightness, 1.0f);

  // The next tick reads 21:00: night begins.
  v.clocks.advance(605ms);
  // advance leaves local unchanged, so the new local reading is set by hand.
  v.clocks.local = *timing::ClockTime::from_fields(2024, 3, 5, 21, 0, 0, 5);
  tick_view(v.view);
  ASSERT_EQ(v.record->frames.size(), 2u);
  // The frame that sees the new target is still drawn at the old level; the fade starts from this
  // frame.
  EXPECT_FLOAT_EQ(v.record->frames.back().brightness, 1.0f);
  const Instant fade_start = v.clocks.now;

  // From here the App waits for each wake-up and redraws; it asks a moment
  // after each frame.
  float previous = 1.0f;
  while (true) {
    // Asks a microsecond after each frame, as the App would; the wake-up must still be measured
    // from last_frame, not from now.
    v.clocks.now += 1us;
    auto wakeup = next_view_wakeup(v.view);
    if (!wakeup) break;
    ASSERT_EQ(*wakeup - v.view.last_frame, 16ms);
    v.clocks.now = *wakeup;
    v.clocks.wall += 16ms;
    std::size_t before = v.record->frames.size();
    tick_view(v.view);
    ASSERT_EQ(v.record->frames.size(), before + 1);
    float b = v.record->frames.back().brightness;
    // The fade is linear from 1.0 to 0.3 over the second after fade_start, so the level drops by
    // 0.7 times the elapsed seconds, held at 0.3 after that.
    float expected = 1.0f - 0.7f * std::min(1.0f, std::chrono::duration<float>(v.clocks.now - fade_start).count());
    EXPECT_NEAR(b, expected, 1e-5f);
    EXPECT_LT(b, previous);
    previous = b;
    // Bounds the loop, so a fade that never ends fails the test instead of running forever.
    ASSERT_LT(v.clocks.now - fade_start, 1100ms) << "the fade must end";
  }
  EXPECT_FLOAT_EQ(v.record->frames.back().brightness, 0.3f);
  EXPECT_GE(v.clocks.now - fade_start, 1s);
  // 1000 ms in steps of 16 ms, the last step reaching the target.
  EXPECT_EQ(v.record->frames.size(), 2u + 63u);
}

TEST(TickView, TheRendererWakeUpWinsWhenEarlierThanTheFadeStep) {
  InstalledView v;
  tick_view(v.view);
  // A running fade makes the view want a frame 16 ms after the last one; the renderer's own
  // wake-up is taken instead only when it is earlier.
  v.view.fade = {v.clocks.now, 1.0f, 0.5f};
  v.clocks.advance(100ms);
  v.record->wakeup = v.view.last_frame + 5ms;
  EXPECT_EQ(next_view_wakeup(v.view), v.view.last_frame + 5ms);
  v.record->wakeup = v.view.last_frame + 50ms;
  EXPECT_EQ(next_view_wakeup(v.view), v.view.last_frame + 16ms);
}

TEST(RenderView, WhilePendingDrawsNoTicksAndTheReadyRedrawTicks) {
  FakeClocks clocks;
  View view = new_view({}, 1000, clocks.clocks());
  auto pending = std::make_shared<FakePending::Record>();
  auto record = std::make_shared<FakeRenderer::Record>();
  view.pending = std::make_unique<FakePending>(pending);

  // While pending, each render polls the preparation and succeeds without drawing, so
  // first_frame_done stays false.
  ASSERT_TRUE(render_view(view).has_value());
  ASSERT_TRUE(render_view(view).has_value());
  EXPECT_EQ(pending->polls, 2);
  EXPECT_FALSE(view.first_frame_done);
  // Resizes made while pending go to the pending preparation.
  resize_view(view, 640, 480);
  EXPECT_EQ(pending->resizes.size(), 1u);

  // The next poll answers ready with a renderer. That same render call installs it, drops pending
  // and draws the first frame.
  pending->answers.emplace_back(std::in_place_type<PreviewReady>, std::make_unique<FakeRenderer>(record));
  ASSERT_TRUE(render_view(view).has_value());
  EXPECT_EQ(view.pending, nullptr);
  EXPECT_EQ(record->frames.size(), 1u);
  EXPECT_TRUE(view.first_frame_done);
  resize_view(view, 800, 600);
  // The 640 by 480 resize sent while pending is not replayed to the new renderer; only later
  // resizes reach it, and none go to the finished preparation.
  EXPECT_EQ(record->resizes, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{800, 600}}));
  EXPECT_EQ(pending->resizes.size(), 1u);
}

TEST(RenderView, AFailedPreparationIsLoggedAndFails) {
  FakeClocks clocks;
  View view = new_view({}, 1000, clocks.clocks());
  auto pending = std::make_shared<FakePending::Record>();
  pending->answers.emplace_back(std::in_place_type<PreviewFailed>, "Renderer preparation panicked");
  view.pending = std::make_unique<FakePending>(pending);
  log::LogCapture capture;
  auto result = render_view(view);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), "Renderer preparation panicked");
  // Both renderer slots end empty after the failure, so the view holds nothing to draw from.
  EXPECT_EQ(view.pending, nullptr);
  EXPECT_EQ(view.renderer, nullptr);
  EXPECT_THAT(capture.lines(), ElementsAre(log_line(log::Level::Error, "quillmere_core::view",
                                                    "Renderer preparation failed: Renderer preparation panicked")));
}

// Memory that runs out while a frame is drawn, or while the renderer follows a
// resize, fails the call with its text, logged: the App then ends the run in
// order, rather than draw again from a renderer left half way through.
TEST(RenderView, MemoryThatRunsOutInAFrameOrAResizeIsLoggedAndFails) {
  InstalledView installed;
  // Every render and resize of the fake now throws std::bad_alloc; the view turns each into an
  // error value and a logged line.
  installed.record->out_of_memory = true;
  log::LogCapture capture;
  auto frame = render_view(installed.view);
  ASSERT_FALSE(frame.has_value());
  EXPECT_EQ(frame.error(), "Out of memory while drawing the clock");
  auto resize = resize_view(installed.view, 640, 480);
  ASSERT_FALSE(resize.has_value());
  EXPECT_EQ(resize.error(), "Out of memory while following a resize of the window");
  std::vector<log::CapturedLine> errors;
  // Filtered by level, so only the two error lines are checked, in the order of the calls.
  for (const auto& line : capture.lines()) {
    if (line.level == log::Level::Error) errors.push_back(line);
  }
  EXPECT_THAT(errors,
              ElementsAre(log_line(log::Level::Error, "quillmere_core::view", "Out of memory while drawing the clock"),
                          log_line(log::Level::Error, "quillmere_core::view",
                                   "Out of memory while following a resize of the window")));
}

TEST(CreateRendererBlocking, RefusesFacesItCannotDrawAndUnreadableFiles) {
  struct Case {
    Face face;
    std::string message;
  };
  const Case cases[] = {
      {{FileSource{"old.swf"}, FaceKind::Swf}, "SWF faces are not supported by this build"},
      {{FileSource{"anim.json"}, FaceKind::Lottie}, "Lottie format not yet implemented"},
      {{FileSource{"/nonexistent/face.svg"}, FaceKind::Svg}, "Failed to load SVG: No such file or directory"},
      {{FileSource{"/"}, FaceKind::Svg}, "Failed to load SVG: Not a regular file: a directory"},
  };
  for (const auto& c : cases) {
    // Each face fails before anything is drawn, either by its kind or by reading its file, and the
    // message comes back wrapped in RendererError::failed.
    auto result = create_renderer_blocking(c.face, nullptr, {});
    ASSERT_FALSE(result.has_value()) << c.message;
    EXPECT_EQ(result.error(), timing::RendererError::failed(c.message));
  }
}

}  // namespace
}  // namespace quillmere_core::view
