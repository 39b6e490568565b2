// The raster child as the program meets it: its messages, its fence, and what a
// request gives when the child crashes, is killed, hangs or answers nonsense.
#include "core/src/svg/raster/raster_child.hpp"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <barrier>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/src/svg/raster/frame_channel.hpp"
#include "core/src/svg/raster/raster_protocol.hpp"
#include "core/src/svg/raster/rasterize.hpp"
#include "core/src/svg/raster/render_tree.hpp"
#include "core/src/svg/raster/testing/busy_faces.hpp"
#include "core/src/svg/raster/testing/raster_children.hpp"

namespace quillmere_core::svg {
namespace {

namespace fs = std::filesystem;
namespace protocol = raster_protocol;
using test_support::FakeRasterChild;
using test_support::hanging_face;
using test_support::raster_child_program;
using test_support::raster_children;
using test_support::RasterChildrenPeak;
using test_support::slow_face;
using ::testing::HasSubstr;
using ::testing::StartsWith;

std::string face(const std::string& body) {
  return R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">)svg" + body + "</svg>";
}
const std::string crashing = face(R"svg(<filter id="f"><feFlood width="0" height="0" result="a"/><feTile in="a"/>)svg"
                                  R"svg(</filter><g id="hand"><rect width="50" height="50" filter="url(#f)"/></g>)svg");
const std::string plain = face(R"svg(<g id="hand"><rect width="50" height="50" fill="#ff0000"/></g>)svg");

TEST(RasterProtocol, EveryRequestComesBackAsItWent) {
  const protocol::Request requests[] = {
      protocol::Parse{1234},
      protocol::Render{Transform::translate(1.5, -2).then_after(Transform::scale(3)), 640, 480},
      protocol::RenderGroup{"hand", Transform::scale(0.25), 7, 9},
      protocol::DrawingBox{},
      protocol::GroupInkBox{"a b"},
      protocol::GroupGeometryBox{""},
      protocol::ElementBoxes{{"pin", "", "orbit_1"}},
  };
  for (const auto& request : requests) {
    const auto bytes = protocol::encode(protocol::Envelope{17, request});
    auto back = protocol::decode_request(bytes);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back->cpu_seconds, 17u);
    EXPECT_EQ(protocol::encode(*back), bytes);
  }
}

TEST(RasterProtocol, BrokenMessagesAreRefused) {
  auto answer = [](const protocol::Answer& a) { return protocol::encode(a); };
  std::vector<std::uint8_t> boxes = answer(protocol::Boxes{{Rect{1, 2, 3, 4}}});
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<std::uint8_t> huge_count = answer(protocol::Boxes{});
  huge_count[1] = 0xff, huge_count[2] = 0xff, huge_count[3] = 0xff, huge_count[4] = 0x7f;
  std::vector<std::uint8_t> odd_flag = boxes;
  odd_flag[5] = 2;
  std::vector<std::uint8_t> long_text = answer(protocol::Refused{"x"});
  long_text[4] = 0x7f;
  const Case cases[] = {
      {"empty", {}},
      {"unknown tag", {0}},
      {"cut short", std::vector<std::uint8_t>(boxes.begin(), boxes.end() - 1)},
      {"bytes left over",
       [&] {
         auto b = boxes;
         b.push_back(0);
         return b;
       }()},
      {"a count beyond the message", huge_count},
      {"a box flag that is neither", odd_flag},
      {"a text longer than the limit", long_text},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(protocol::decode_answer(c.bytes)) << c.name;
    EXPECT_FALSE(protocol::decode_request(c.bytes)) << c.name;
  }
  EXPECT_FALSE(protocol::answer_fits(protocol::Parse{1}, protocol::Drawn{}));
  EXPECT_FALSE(protocol::answer_fits(protocol::ElementBoxes{{"a", "b"}}, protocol::Boxes{{Rect{}}}));
  EXPECT_TRUE(protocol::answer_fits(protocol::GroupInkBox{"a"}, protocol::Boxes{{std::nullopt}}));
}

// The fence as the child puts it up: reading works, creating a file and opening a
// socket do not. Its report comes through a pipe: a file could not grow.
TEST(RasterFence, TheChildCanReadButNeitherWriteFilesNorOpenSockets) {
  const fs::path folder = fs::path(::testing::TempDir()) / fmt::format("fence_{}", ::getpid());
  fs::create_directories(folder);
  const std::string command = raster_child_program().string() + " --fence-check " + folder.string();
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string report;
  char buffer[256];
  while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr) report += buffer;
  EXPECT_EQ(::pclose(pipe), 0);
  EXPECT_EQ(report,
            "fence: up\n"
            "create file: Permission denied\n"
            "open socket: Permission denied\n"
            "read file: done\n");
  EXPECT_TRUE(fs::is_empty(folder));
  fs::remove_all(folder);
}

TEST(RasterChild, ACrashFailsItsRequestsAndNothingElse) {
  auto tree = parse_svg_tree(crashing);
  ASSERT_TRUE(tree) << tree.error();
  // The library's box of the group already runs its filter. Its panic is the
  // first line the child wrote, and the text quotes it.
  auto drawn = rasterize_element_on_canvas(*tree, "hand", 100, 100);
  ASSERT_FALSE(drawn);
  EXPECT_THAT(drawn.error(), StartsWith("The SVG library stopped while measuring element 'hand': killed by signal 6, "
                                        "after writing \"thread "));
  EXPECT_THAT(drawn.error(), HasSubstr("panicked"));
  EXPECT_TRUE(library_stopped(drawn.error()));
  // The tree's child is gone: it answers with the same text, at once.
  EXPECT_EQ(tree->group_ink_box("hand").error(), drawn.error());
  auto whole = rasterize_svg(crashing, 100, 100);
  EXPECT_THAT(whole.error(), StartsWith("The SVG library stopped while drawing the face: killed by signal 6, after "
                                        "writing \"thread "));
  // The next drawing gets a good child.
  auto fine = rasterize_svg(plain, 10, 10);
  ASSERT_TRUE(fine) << fine.error();
  EXPECT_EQ(fine->pixel(2, 2)[0], 255);
  EXPECT_EQ(raster_children().size(), 1u);  // the pool's; the crashed ones are reaped
}

TEST(RasterChild, AChildKilledInTheMiddleOfADrawingFailsThatDrawing) {
  auto tree = parse_svg_tree(hanging_face);
  ASSERT_TRUE(tree) << tree.error();
  std::expected<void, std::string> drawn;
  PixelMap map = *PixelMap::create(100, 100);
  std::thread drawing([&] { drawn = tree->render(map, Transform::scale(1)); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const std::vector<pid_t> children = raster_children();
  ASSERT_FALSE(children.empty());
  for (pid_t pid : children) ::kill(pid, SIGKILL);
  drawing.join();
  ASSERT_FALSE(drawn);
  EXPECT_EQ(drawn.error(), "The SVG library stopped while drawing the face: killed by signal 9");
  for (pid_t pid : children) EXPECT_FALSE(fs::exists(fmt::format("/proc/{}", pid))) << "not reaped: " << pid;
}

// A cancel reaches the child's wait: the child is killed and reaped there, and
// the drawing ends with the cancel's text, not the library's stop or the end of
// its allowed time; the tree then answers every request with that text.
TEST(RasterChild, ACancelInTheMiddleOfADrawingEndsItsChild) {
  const CancelFlag cancel = CancelFlag::make();
  auto tree = parse_svg_tree(hanging_face, RasterCall::cancelled_by(cancel));
  ASSERT_TRUE(tree) << tree.error();
  std::expected<void, std::string> drawn;
  std::thread drawing([&] {
    PixelMap map = *PixelMap::create(100, 100);
    drawn = tree->render(map, Transform::scale(1));
  });
  const std::vector<pid_t> busy =
      test_support::raster_children_drawing(std::chrono::seconds(1), std::chrono::seconds(30));
  ASSERT_FALSE(busy.empty());
  cancel.cancel();
  drawing.join();
  ASSERT_FALSE(drawn);
  EXPECT_EQ(drawn.error(), drawing_cancelled_text);
  EXPECT_FALSE(library_stopped(drawn.error()));
  for (pid_t pid : busy) EXPECT_FALSE(fs::exists(fmt::format("/proc/{}", pid))) << "not reaped: " << pid;
  PixelMap again = *PixelMap::create(10, 10);
  EXPECT_EQ(tree->render(again, Transform::scale(0.1)).error(), drawing_cancelled_text);
}

// More threads draw than there are places: they take turns, never more
// children are alive than places nor busy than the workers' places, and every
// drawing comes out whole.
TEST(RasterChild, MoreDrawingsThanPlacesTakeTurnsAndAllFinish) {
  constexpr int drawings = 3 * static_cast<int>(worker_raster_children);
  std::array<std::expected<PixelMap, std::string>, drawings> maps;
  RasterChildrenPeak peak;
  std::vector<std::thread> threads;
  for (int t = 0; t < drawings; ++t) {
    threads.emplace_back([&, t] { maps[t] = rasterize_svg(slow_face, 100, 100); });
  }
  for (auto& thread : threads) thread.join();
  peak.stop();
  for (const auto& map : maps) {
    ASSERT_TRUE(map) << map.error();
    EXPECT_EQ(map->bytes, maps[0]->bytes);
  }
  EXPECT_LE(peak.alive(), max_raster_children);
  EXPECT_LE(peak.busy(), worker_raster_children);
  EXPECT_EQ(peak.busy(), worker_raster_children) << "the drawings never ran side by side";
}

// While every worker's place is taken: the main thread's place is still free;
// a thread that holds a place itself is refused at once rather than left
// waiting for its own; a waiting thread gives up when its flag is set, and the
// next in line gets the place that comes free.
TEST(RasterChild, WaitsForAPlaceEndAtTheCancelAndNeverOnTheWaitersOwnPlace) {
  std::vector<RenderTree> held;
  for (std::size_t i = 0; i < worker_raster_children; ++i) {
    auto tree = parse_svg_tree(plain);
    ASSERT_TRUE(tree) << tree.error();
    held.push_back(std::move(*tree));
  }
  auto own = parse_svg_tree(plain);
  ASSERT_FALSE(own);
  EXPECT_EQ(own.error(), fmt::format("The SVG library stopped while reading the face: could not be started: all {} "
                                     "places are taken, one by this thread",
                                     worker_raster_children));
  auto main_thread = parse_svg_tree(plain, RasterCall::on_main_thread());
  EXPECT_TRUE(main_thread) << main_thread.error();

  const CancelFlag cancel = CancelFlag::make();
  std::atomic<bool> gave_up = false;
  std::expected<RenderTree, std::string> cancelled = std::unexpected(std::string());
  std::thread waiting([&] {
    cancelled = parse_svg_tree(plain, RasterCall::cancelled_by(cancel));
    gave_up = true;
  });
  std::expected<RenderTree, std::string> next = std::unexpected(std::string());
  std::thread next_in_line([&] { next = parse_svg_tree(plain); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(gave_up) << "it had no place to take";
  cancel.cancel();
  waiting.join();
  ASSERT_FALSE(cancelled);
  EXPECT_EQ(cancelled.error(), drawing_cancelled_text);
  held.pop_back();
  next_in_line.join();
  EXPECT_TRUE(next) << next.error();
}

// Threads that draw at once, one in every place (the main thread's too), each
// take a child of their own; once they are done, the pool keeps a few for the
// next drawings and ends the others.
TEST(RasterChild, DrawingsAtOnceEachHaveAChildAndThePoolKeepsAFew) {
  constexpr int drawings = static_cast<int>(max_raster_children);
  static_assert(kept_raster_children < max_raster_children);
  const auto expected = rasterize_svg(plain, 40, 40);
  ASSERT_TRUE(expected) << expected.error();
  std::barrier all_parsed(drawings);
  std::array<std::string, drawings> failures;
  std::array<std::size_t, drawings> children_seen{};
  std::vector<std::thread> threads;
  for (int t = 0; t < drawings; ++t) {
    threads.emplace_back([&, t] {
      auto tree = parse_svg_tree(plain, t == 0 ? RasterCall::on_main_thread() : RasterCall());
      if (!tree) failures[t] = tree.error();
      all_parsed.arrive_and_wait();  // every tree holds its child now
      if (t == 0) children_seen[t] = raster_children().size();
      if (!tree) return;
      for (int i = 0; i < 5; ++i) {
        PixelMap map = *PixelMap::create(40, 40);
        auto drawn = tree->render(map, Transform::scale(0.4));
        if (!drawn) failures[t] = drawn.error();
        if (drawn && map.bytes != expected->bytes) failures[t] = "other pixels";
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (const std::string& failure : failures) EXPECT_EQ(failure, "");
  EXPECT_GE(children_seen[0], std::size_t{drawings});
  EXPECT_LE(raster_children().size(), kept_raster_children);
}

TEST(RasterChild, AnAnswerThatDoesNotFitTheRequestStopsTheChild) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> frame;  // written whole, then the socket stays open
    std::string stop;
  };
  auto framed = [](const std::vector<std::uint8_t>& payload) {
    std::vector<std::uint8_t> frame{static_cast<std::uint8_t>(payload.size()), 0, 0, 0};
    frame.insert(frame.end(), payload.begin(), payload.end());
    return frame;
  };
  const std::string nonsense = "gave an answer that makes no sense";
  const Case cases[] = {
      {"a drawing's answer to a box", framed(protocol::encode(protocol::Answer{protocol::Drawn{}})), nonsense},
      {"two boxes for one", framed(protocol::encode(protocol::Answer{protocol::Boxes{{Rect{}, Rect{}}}})), nonsense},
      {"bytes that are no answer", framed({9, 9, 9}), nonsense},
      {"a frame over the limit", {0xff, 0xff, 0xff, 0xff}, nonsense},
      {"half a frame", {8, 0, 0, 0, 103}, "no answer within 1 s"},
      {"silence", {}, "no answer within 1 s"},
  };
  for (const auto& c : cases) {
    FakeRasterChild fake;
    ASSERT_EQ(::write(fake.other_end.get(), c.frame.data(), c.frame.size()), static_cast<ssize_t>(c.frame.size()));
    auto answer = fake.child->call(protocol::GroupInkBox{"hand"}, -1, std::chrono::milliseconds(1000));
    ASSERT_FALSE(answer) << c.name;
    EXPECT_EQ(answer.error(), c.stop) << c.name;
    EXPECT_FALSE(fake.child->alive()) << c.name;
    EXPECT_FALSE(fs::exists(fmt::format("/proc/{}", fake.pid))) << c.name << ": not reaped";
  }
}

}  // namespace
}  // namespace quillmere_core::svg
