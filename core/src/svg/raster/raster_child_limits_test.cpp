// The raster child under the limits it inherits, and what it tells the program
// besides its answers: why it ended before it answered (the first line of its
// error output), the rest of that output (in the log, bounded), and how many
// font faces it loaded.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/src/log/log.hpp"
#include "core/src/log/testing/log_line.hpp"
#include "core/src/svg/raster/font_database.hpp"
#include "core/src/svg/raster/raster_child.hpp"
#include "core/src/svg/raster/raster_fence.hpp"
#include "core/src/svg/raster/raster_protocol.hpp"
#include "core/src/svg/raster/rasterize.hpp"
#include "core/src/svg/raster/render_tree.hpp"
#include "core/src/svg/raster/testing/raster_children.hpp"
#include "testing/eventually.hpp"
#include "testing/temporary_folder.hpp"

namespace quillmere_core::svg {
namespace {

namespace fs = std::filesystem;
namespace protocol = raster_protocol;
using log::test_support::log_line;
using test_support::end_raster_children;
using test_support::FakeRasterChild;
using test_support::raster_child_program;
using test_support::raster_children;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::StartsWith;

constexpr const char* raster_target = "quillmere_core::svg::raster";

std::string face(const std::string& body) {
  return R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="40">)svg" + body + "</svg>";
}
const std::string plain = face(R"svg(<rect width="50" height="40" fill="#ff0000"/>)svg");
const std::string with_text = face(R"svg(<text x="2" y="30" font-size="24">12:45</text>)svg");

// A limit's soft and hard value as /proc/PID/limits shows them ("unlimited" or
// a number), by the limit's name there ("Max open files").
std::pair<std::string, std::string> shown_limit(pid_t pid, const std::string& name) {
  std::ifstream limits(fmt::format("/proc/{}/limits", pid));
  for (std::string line; std::getline(limits, line);) {
    if (!line.starts_with(name + " ")) continue;
    std::istringstream values(line.substr(name.size()));
    std::string soft, hard;
    values >> soft >> hard;
    return {soft, hard};
  }
  return {};
}

// A session with hard limits lower than the fence's (as under `ulimit -v
// 2900000` and `ulimit -n 128`) and a soft CPU limit below what a request is
// allowed: the children draw, a face with text too, and keep the inherited
// limits. Runs in a process of its own, which it ends with exit code 0 when
// all holds; what failed goes to standard error.
[[noreturn]] void draw_under_lower_limits() {
  std::string failures;
  auto check = [&](bool holds, const std::string& what) {
    if (!holds) failures += what + "\n";
  };
  constexpr rlim_t descriptors = 128;
  constexpr rlim_t address_space = rlim_t{2900000} * 1024;
  constexpr rlim_t cpu_seconds = 30;
  static_assert(descriptors < raster_child_descriptors && address_space < raster_child_address_space);
  const rlimit fewer_descriptors{descriptors, descriptors};
  check(::setrlimit(RLIMIT_NOFILE, &fewer_descriptors) == 0, "no descriptor limit for the test");
  if (address_space_limited) {
    const rlimit less_memory{address_space, address_space};
    check(::setrlimit(RLIMIT_AS, &less_memory) == 0, "no address space limit for the test");
  }
  rlimit cpu{};
  ::getrlimit(RLIMIT_CPU, &cpu);
  cpu.rlim_cur = std::min(cpu.rlim_cur, cpu_seconds);
  check(::setrlimit(RLIMIT_CPU, &cpu) == 0, "no CPU limit for the test");

  for (const std::string& drawing : {plain, with_text}) {
    auto drawn = rasterize_svg(drawing, 100, 40);
    check(drawn.has_value(), "no drawing: " + (drawn ? std::string() : drawn.error()));
    if (drawn && drawing == plain) check(drawn->pixel(10, 10)[0] == 255, "the drawing is not red where it should be");
  }
  const std::vector<pid_t> children = raster_children();
  check(!children.empty(), "no raster child is left in the pool");
  for (pid_t pid : children) {
    const auto files = shown_limit(pid, "Max open files");
    check(files == std::pair<std::string, std::string>{"128", "128"},
          fmt::format("open files {} {}", files.first, files.second));
    if (address_space_limited) {
      const auto memory = shown_limit(pid, "Max address space");
      const std::string bytes = std::to_string(address_space);
      check(memory == std::pair{bytes, bytes}, fmt::format("address space {} {}", memory.first, memory.second));
    }
    // Every request lets the child more time, but never past the inherited soft limit.
    const auto time = shown_limit(pid, "Max cpu time");
    check(!time.first.empty() && time.first != "unlimited" && std::stoull(time.first) <= cpu_seconds,
          fmt::format("CPU time {} {}", time.first, time.second));
  }
  // The fence as the child puts it up goes up here too.
  const std::string command = raster_child_program().string() + " --fence-check " + ::testing::TempDir();
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char line[256] = "";
    check(std::fgets(line, sizeof(line), pipe) != nullptr && std::string(line) == "fence: up\n",
          std::string("the fence check says ") + line);
    ::pclose(pipe);
  } else {
    check(false, "the fence check did not start");
  }
  std::fputs(failures.c_str(), stderr);
  std::fflush(stderr);
  std::_Exit(failures.empty() ? 0 : 1);
}

TEST(RasterFence, LimitsTheSessionSetLowerStayAndTheChildDrawsUnderThem) {
  // A process of its own, started afresh: the limits of a process cannot be
  // raised again, and no other test's children may be in its pool.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(draw_under_lower_limits(), ::testing::ExitedWithCode(0), "");
}

// A real child under a hard limit its start cannot live with: with three
// descriptors the system's loader cannot open the child's libraries, says so,
// and the child ends before its first answer.
TEST(RasterChild, AChildThatCannotStartSaysWhyInTheFailure) {
  // A library preloaded into every process (as the sanitizer runs preload the
  // GPU driver) would fail first and speak first.
  FakeRasterChild fake({"sh", "-c", "ulimit -n 3 && unset LD_PRELOAD && exec \"$0\" --serve \"$1\" \"$2\"",
                        raster_child_program().string(), std::to_string(::getpid()),
                        std::to_string(raster_child_address_space)});
  fake.other_end.reset();
  auto answer = fake.child->call(protocol::DrawingBox{}, -1, std::chrono::seconds(10));
  ASSERT_FALSE(answer);
  EXPECT_THAT(answer.error(), StartsWith("ended with exit code 127, after writing \""));
  EXPECT_THAT(answer.error(), HasSubstr("error while loading shared libraries"));
}

// Stand-in children that end by themselves before they answer: the failure
// quotes the first line they wrote, cut to 512 bytes, however much they write
// (which never blocks them); a child killed here (no answer in time) has only
// that reason; every line goes to the log at debug level, at most 50 a child.
TEST(RasterChild, AChildThatEndsBeforeItAnswersGivesItsFirstLine) {
  struct Case {
    const char* name;
    std::string script;
    std::string failure;
  };
  const std::string long_line(512, 'x');
  const Case cases[] = {
      {"an exit", R"(printf 'first words\n  second line\n' >&2; exit 3)",
       R"(ended with exit code 3, after writing "first words")"},
      {"a line without its line break", R"(printf 'half a line\tand a tab' >&2; exit 1)",
       R"(ended with exit code 1, after writing "half a line\tand a tab")"},
      {"a signal", R"(echo 'about to go' >&2; kill -TERM $$)", R"(killed by signal 15, after writing "about to go")"},
      {"nothing written", "exit 5", "ended with exit code 5"},
      {"four megabytes on one line", R"(head -c 4000000 /dev/zero | tr '\0' x >&2; exit 4)",
       fmt::format(R"(ended with exit code 4, after writing "{}...")", long_line)},
      {"lines without end", R"(yes 'a line' | head -n 100000 >&2; exit 6)",
       R"(ended with exit code 6, after writing "a line")"},
      {"words, then no answer in time", R"(echo 'still thinking' >&2; exec sleep 60)", "no answer within 5 s"},
  };
  for (const Case& c : cases) {
    log::LogCapture capture;
    FakeRasterChild fake({"sh", "-c", c.script});
    fake.other_end.reset();
    // A child blocked on its error output would never end: "no answer within 5 s".
    auto answer = fake.child->call(protocol::DrawingBox{}, -1, std::chrono::seconds(5));
    ASSERT_FALSE(answer) << c.name;
    EXPECT_EQ(answer.error(), c.failure) << c.name;
    std::vector<std::string> logged;
    for (const log::CapturedLine& line : capture.lines()) {
      if (line.message.starts_with(fmt::format("Raster child {}", fake.pid))) logged.push_back(line.message);
    }
    if (std::string(c.name) == "lines without end") {
      ASSERT_EQ(logged.size(), 51u);
      EXPECT_EQ(logged[0], fmt::format(R"(Raster child {} wrote: "a line")", fake.pid));
      EXPECT_EQ(logged[50], fmt::format("Raster child {}: further lines of its error output are not logged", fake.pid));
    } else if (std::string(c.name) == "an exit") {
      EXPECT_THAT(capture.lines(),
                  ElementsAre(log_line(log::Level::Debug, raster_target,
                                       fmt::format(R"(Raster child {} wrote: "first words")", fake.pid)),
                              log_line(log::Level::Debug, raster_target,
                                       fmt::format(R"(Raster child {} wrote: "  second line")", fake.pid))));
    }
  }
}

// Only what it writes after its last answer counts: an earlier line is not the
// reason of a later end. The child and the test take turns through files in a
// folder, so that each line is surely written on its side of the answer however
// slowly the machine runs.
TEST(RasterChild, TheFirstLineCountsFromTheLastAnswer) {
  const quillmere_testing::TemporaryFolder turns;
  FakeRasterChild fake({"sh", "-c",
                        R"(echo 'before the answer' >&2; : > "$1/written"
                           while [ ! -e "$1/answered" ]; do sleep 0.01; done
                           echo 'after it' >&2; exit 2)",
                        "sh", turns.path().string()});
  const auto answer_frame = [] {
    const std::vector<std::uint8_t> payload = protocol::encode(protocol::Answer{protocol::Boxes{{Rect{}}}});
    std::vector<std::uint8_t> frame{static_cast<std::uint8_t>(payload.size()), 0, 0, 0};
    frame.insert(frame.end(), payload.begin(), payload.end());
    return frame;
  }();
  // The answer comes once the first line is written.
  ASSERT_TRUE(quillmere_testing::eventually([&] { return fs::exists(turns / "written"); }, std::chrono::seconds(30)));
  ASSERT_EQ(::write(fake.other_end.get(), answer_frame.data(), answer_frame.size()),
            static_cast<ssize_t>(answer_frame.size()));
  auto first = fake.child->call(protocol::DrawingBox{}, -1, std::chrono::seconds(5));
  ASSERT_TRUE(first) << first.error();
  std::ofstream(turns / "answered").close();
  fake.other_end.reset();
  auto second = fake.child->call(protocol::DrawingBox{}, -1, std::chrono::seconds(5));
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), R"(ended with exit code 2, after writing "after it")");
}

int open_descriptors() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

// Children that end, real ones and stand-ins that write on their way out, leave
// no descriptor open behind them.
TEST(RasterChild, EndedChildrenLeaveNoDescriptorsBehind) {
  auto drawing_in_a_new_child = [] {
    end_raster_children();
    auto drawn = rasterize_svg(plain, 10, 10);
    EXPECT_TRUE(drawn) << drawn.error();
  };
  drawing_in_a_new_child();
  const int before = open_descriptors();
  for (int i = 0; i < 10; ++i) drawing_in_a_new_child();
  EXPECT_EQ(open_descriptors(), before);
  for (int i = 0; i < 10; ++i) {
    FakeRasterChild fake({"sh", "-c", "echo bye >&2; exit 1"});
    fake.other_end.reset();
    EXPECT_FALSE(fake.child->call(protocol::DrawingBox{}, -1, std::chrono::seconds(5)));
  }
  EXPECT_EQ(open_descriptors(), before);
}

// A new child loads its fonts for the first face with text, and the program
// logs how many faces it found, once for the child however many faces with text
// it reads; this process loads none for it.
TEST(RasterChild, AChildsFontsAreLoggedOnceWithTheirCount) {
  end_raster_children();
  const bool loaded_here = font_database_loaded();
  log::LogCapture capture;
  for (int i = 0; i < 3; ++i) {
    auto tree = parse_svg_tree(with_text);
    ASSERT_TRUE(tree) << tree.error();
    EXPECT_TRUE(tree->has_fonts());
  }
  EXPECT_EQ(raster_children().size(), 1u) << "the faces were read by one child";
  EXPECT_EQ(font_database_loaded(), loaded_here);
  std::vector<log::CapturedLine> fonts;
  for (const log::CapturedLine& line : capture.lines()) {
    if (line.message.starts_with("Loaded system fonts")) fonts.push_back(line);
  }
  ASSERT_THAT(fonts, ElementsAre(log_line(log::Level::Debug, raster_target,
                                          MatchesRegex("Loaded system fonts: [0-9]+ faces"))));
  // The child found as many as this process finds.
  EXPECT_EQ(fonts[0].message, fmt::format("Loaded system fonts: {} faces", init_font_database()->face_count()));
}

TEST(RasterProtocol, TheCountOfLoadedFontsComesBackAsItWent) {
  for (const protocol::Parsed& parsed : {protocol::Parsed{{20, 10}, true, 345}, protocol::Parsed{{1, 2}, false, {}},
                                         protocol::Parsed{{1, 2}, true, 0}}) {
    const auto bytes = protocol::encode(protocol::Answer{parsed});
    auto back = protocol::decode_answer(bytes);
    ASSERT_TRUE(back) << back.error();
    ASSERT_TRUE(std::holds_alternative<protocol::Parsed>(*back));
    EXPECT_EQ(std::get<protocol::Parsed>(*back).fonts_loaded, parsed.fonts_loaded);
    EXPECT_EQ(protocol::encode(*back), bytes);
  }
  std::vector<std::uint8_t> odd_flag = protocol::encode(protocol::Answer{protocol::Parsed{}});
  odd_flag.back() = 2;
  EXPECT_FALSE(protocol::decode_answer(odd_flag));
  std::vector<std::uint8_t> short_count = protocol::encode(protocol::Answer{protocol::Parsed{{}, true, 7}});
  short_count.pop_back();
  EXPECT_FALSE(protocol::decode_answer(short_count));
}

}  // namespace
}  // namespace quillmere_core::svg
