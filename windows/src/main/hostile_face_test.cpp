// Faces made to crash, hang or exhaust the SVG library, each a few bytes of
// construct (or a generated repetition of one), given to the real program under
// the test's X server and to face-frame. Each run ends on its own, with the
// SVG library's stop (or its own refusal) in its error text and the exit status
// of any other face that cannot be drawn, within its memory limit. And faces
// whose metadata is made to exhaust the reader: very many options, formulas or
// option text, given to face-check, face-frame and the program.
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/src/svg/raster/raster_child.hpp"
#include "testing/eventually.hpp"
#include "testing/program_run.hpp"
#include "testing/temporary_folder.hpp"
#include "testing/xvfb.hpp"

namespace {

using quillmere_testing::contains;
using quillmere_testing::ProgramRun;
using quillmere_testing::TemporaryFolder;
using quillmere_testing::Xvfb;

std::string repeated(int count, const auto& part) {
  std::string text;
  for (int i = 0; i < count; ++i) text += part(i);
  return text;
}

// How a run of the face must end. Some faces only take long: a fast machine may
// draw them within the library's allowance, and that is a sound end too; what
// must never happen is a crash or a run that does not end.
enum class Ending { LibraryStops, DrawnOrLibraryStops };

struct HostileFace {
  const char* name;
  std::string body;     // inside <svg>
  const char* failure;  // what the error text holds
  Ending ending = Ending::LibraryStops;
};

std::vector<HostileFace> hostile_faces() {
  const std::string filtered = R"svg(<rect width="150" height="150" filter="url(#f)"/>)svg";
  return {
      {"a tile after an empty region",
       R"svg(<filter id="f"><feFlood width="0" height="0" result="a"/><feTile in="a"/></filter>)svg" + filtered,
       "The SVG library stopped while drawing the face: killed by signal 6"},
      {"a convolution of order 21",
       R"svg(<filter id="f"><feConvolveMatrix order="21" kernelMatrix=")svg" +
           repeated(441, [](int) { return std::string("1 "); }) + R"svg("/></filter>)svg" + filtered,
       "The SVG library stopped while reading the face: killed by signal 6"},
      {"turbulence of a million octaves",
       R"svg(<filter id="f"><feTurbulence baseFrequency="0.1" numOctaves="1000000"/></filter>)svg" + filtered,
       "The SVG library stopped while drawing the face: no answer within"},
      {"many vertices with markers",
       R"svg(<marker id="m"><circle cx="2" cy="2" r="2"/></marker><path marker-mid="url(#m)" stroke="black" d="M0 0)svg" +
           repeated(300000, [](int i) { return fmt::format(" L{} {}", i % 200, i * 7 % 200); }) + R"svg("/>)svg",
       "The SVG library stopped while drawing the face: no answer within", Ending::DrawnOrLibraryStops},
      {"a very long text", "<text y=\"20\">" + repeated(200000, [](int) { return std::string("W "); }) + "</text>",
       "The SVG library stopped while drawing the face: no answer within", Ending::DrawnOrLibraryStops},
      // The library counts what uses draw, and refuses the tree itself.
      {"a use tree that doubles at each level",
       "<defs><rect id=\"u0\" width=\"5\" height=\"5\"/>" +
           repeated(39,
                    [](int i) {
                      return fmt::format(R"svg(<g id="u{}"><use href="#u{}"/><use href="#u{}" x="1"/></g>)svg", i + 1,
                                         i, i);
                    }) +
           R"svg(</defs><use href="#u39"/>)svg",
       "exceeded more than 500000 referenced elements"},
      {"an element with 200,000 attributes",
       "<rect width=\"5\" height=\"5\" " + repeated(200000, [](int i) { return fmt::format(" a{}=\"0\"", i); }) + "/>",
       "The SVG library stopped while reading the face: no answer within", Ending::DrawnOrLibraryStops},
  };
}

std::string face_text(const HostileFace& face) {
  return R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="200">)svg" + face.body + "</svg>";
}

// Generous: a hung request counts as hung after ten seconds of the child's work,
// longer when the machine is busy.
constexpr auto run_limit = std::chrono::seconds(150);

// The program on the face.svg of the folder, under the test's X server, its
// log on standard error at info level.
ProgramRun start_program(const Xvfb& server, const TemporaryFolder& folder) {
  return ProgramRun::start(QUILLMERE_PROGRAM, {"face.svg"}, folder.path(),
                           {{"DISPLAY", server.display()},
                            {"XDG_CONFIG_HOME", (folder / "config").string()},
                            {"QUILLMERE_LOG", "info"},
                            {"QUILLMERE_LOG_STYLE", "never"},
                            {"QUILLMERE_LOG_FILE", ""}});
}

// face-frame on the face.svg of the folder, drawing frame.png there.
ProgramRun start_face_frame(const TemporaryFolder& folder) {
  return ProgramRun::start(
      FACE_FRAME_PROGRAM,
      {"--face", "face.svg", "--time", "2026-12-16T10:08:02.000", "--size", "640x480", (folder / "frame.png").string()},
      folder.path(), {});
}

// Whether an error line of the log holds the text: the renderer's creation or,
// for a face whose first look fails only when drawn, its first preparation (or
// its worker, for a refusal of the library's own).
bool logged_as_error(const std::string& log, const std::string& text) {
  std::size_t at = 0;
  while ((at = log.find(text, at)) != std::string::npos) {
    const std::size_t line_start = log.rfind('\n', at);
    const std::string_view line(log.data() + (line_start == std::string::npos ? 0 : line_start + 1),
                                at - (line_start == std::string::npos ? 0 : line_start + 1));
    if (contains(std::string(line), " ERROR quillmere_core::") &&
        (contains(std::string(line), "Renderer creation failed: ") ||
         contains(std::string(line), "Renderer preparation failed: ") ||
         contains(std::string(line), "Preparation stopped: "))) {
      return true;
    }
    ++at;
  }
  return false;
}

// Whether every error line of the log is the library's stop with the text.
bool errors_are_library_stops(const std::string& log, const std::string& text) {
  std::size_t start = 0;
  while (start < log.size()) {
    std::size_t end = log.find('\n', start);
    if (end == std::string::npos) end = log.size();
    const std::string line = log.substr(start, end - start);
    if (contains(line, " ERROR ") && !logged_as_error(line, text)) return false;
    start = end + 1;
  }
  return true;
}

TEST(HostileFace, EndsTheProgramAndFaceFrameWithTheLibrarysStop) {
  auto server = Xvfb::start(640, 480);
  ASSERT_TRUE(server.has_value()) << server.error();
  struct Runs {
    const HostileFace* face;
    std::unique_ptr<TemporaryFolder> program_folder, frame_folder;
    std::optional<ProgramRun> program, frame;
  };
  const std::vector<HostileFace> faces = hostile_faces();
  // All at once: most of them take the library's whole allowance.
  std::vector<Runs> runs;
  runs.reserve(faces.size());
  for (const HostileFace& face : faces) {
    Runs& r = runs.emplace_back();
    r.face = &face;
    r.program_folder = std::make_unique<TemporaryFolder>();
    r.frame_folder = std::make_unique<TemporaryFolder>();
    for (const auto* folder : {r.program_folder.get(), r.frame_folder.get()}) {
      std::ofstream(*folder / "face.svg") << face_text(face);
    }
    r.program.emplace(start_program(*server, *r.program_folder));
    r.frame.emplace(start_face_frame(*r.frame_folder));
  }
  for (Runs& r : runs) {
    SCOPED_TRACE(r.face->name);
    const bool may_draw = r.face->ending == Ending::DrawnOrLibraryStops;
    const std::optional<int> program_status = r.program->wait(run_limit);
    const std::string log = r.program->standard_error();
    if (may_draw && !program_status) {
      // Still showing the clock it drew: a screen saver runs until input. Its
      // preview may have drawn in time and the full-size background, nine
      // times the pixels, not: the library's stop of that drawing is the one
      // error it may have logged.
      EXPECT_TRUE(errors_are_library_stops(log, r.face->failure)) << log;
    } else {
      EXPECT_EQ(program_status, 0);
      EXPECT_TRUE(logged_as_error(log, r.face->failure)) << log;
    }

    const std::optional<int> frame_status = r.frame->wait(run_limit);
    const std::string error = r.frame->standard_error();
    const bool frame_drawn = std::filesystem::exists(*r.frame_folder / "frame.png");
    if (may_draw && frame_status == 0) {
      EXPECT_TRUE(frame_drawn) << error;
    } else {
      EXPECT_EQ(frame_status, 1);
      EXPECT_TRUE(contains(error, r.face->failure)) << error;
      EXPECT_FALSE(frame_drawn);
    }
  }
  // Every process these runs started, the raster children among them, stayed
  // within the child's address space (resident memory is less still).
  rusage used{};
  ASSERT_EQ(::getrusage(RUSAGE_CHILDREN, &used), 0);
  EXPECT_LT(static_cast<std::uint64_t>(used.ru_maxrss) * 1024, quillmere_core::svg::raster_child_address_space);
}

// A face whose metadata declares `options` options, each of `option_bytes`
// bytes, and `formulas` constant show actions on its one group.
std::string metadata_face(int options, int option_bytes, int formulas) {
  return R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="200"><metadata><quillmere>)svg" +
         repeated(options,
                  [&](int i) {
                    return fmt::format(R"svg(<option name="option{}" value="{}"/>)svg", i,
                                       std::string(static_cast<std::size_t>(option_bytes), 'w'));
                  }) +
         repeated(formulas, [](int) { return std::string(R"svg(<show id="g" value="true"/>)svg"); }) +
         R"svg(</quillmere></metadata><g id="g"><rect width="100" height="100" fill="#1f4e8c"/></g></svg>)svg";
}

// Before the formulas shared their options, each of these took gigabytes (the
// first ended the program by std::bad_alloc); now each ends in seconds, refused
// by name, or read and drawn.
TEST(HostileFace, MetadataOfManyOptionsAndFormulasIsRefusedOrDrawnWithinAGigabyte) {
  struct Face {
    const char* name;
    std::string text;
    const char* refusal;  // null: read and drawn
  };
  const Face faces[] = {
      {"12,000 options and 12,000 formulas", metadata_face(12000, 1, 12000),
       "The face declares 12000 options; at most 1000 are read"},
      {"one 5 MB option and 1,000 constant formulas", metadata_face(1, 5'000'000, 1000),
       "The face's options hold 5000007 bytes of names and values; at most 65536 are read"},
      {"12,000 formulas", metadata_face(1, 1, 12000), "The face declares 12000 actions; at most 10000 are read"},
      {"1,000 options and 10,000 formulas, the most that are read", metadata_face(1000, 1, 10000), nullptr},
  };
  auto server = Xvfb::start(640, 480);
  ASSERT_TRUE(server.has_value()) << server.error();
  for (const Face& face : faces) {
    SCOPED_TRACE(face.name);
    TemporaryFolder folder;
    std::ofstream(folder / "face.svg") << face.text;

    ProgramRun check = ProgramRun::start(FACE_CHECK_PROGRAM, {"face.svg"}, folder.path(), {});
    EXPECT_EQ(check.wait(run_limit), 0);
    const std::string checked = check.standard_output();
    if (face.refusal) {
      EXPECT_EQ(checked, fmt::format("error\nErrors in the clock metadata:\n{}\n", face.refusal));
    } else {
      EXPECT_TRUE(checked.starts_with("ok\n")) << checked.substr(0, 200);
    }

    ProgramRun frame = start_face_frame(folder);
    const std::optional<int> frame_status = frame.wait(run_limit);
    EXPECT_EQ(frame_status, face.refusal ? 1 : 0) << frame.standard_error();
    EXPECT_EQ(std::filesystem::exists(folder / "frame.png"), face.refusal == nullptr);
    if (face.refusal) {
      EXPECT_TRUE(contains(frame.standard_error(), face.refusal)) << frame.standard_error();
    }

    ProgramRun program = start_program(*server, folder);
    if (face.refusal) {
      EXPECT_EQ(program.wait(run_limit), 0);
      EXPECT_TRUE(
          contains(program.standard_error(),
                   fmt::format("] Renderer creation failed: Errors in the clock metadata:\n    {}\n", face.refusal)))
          << program.standard_error();
    } else {
      // A screen saver runs until input: it shows the face, and is ended here.
      EXPECT_TRUE(quillmere_testing::eventually(
          [&] { return contains(program.standard_error(), "First frame rendered"); }, std::chrono::seconds(60)))
          << program.standard_error();
      EXPECT_FALSE(contains(program.standard_error(), " ERROR ")) << program.standard_error();
    }
  }
  rusage used{};
  ASSERT_EQ(::getrusage(RUSAGE_CHILDREN, &used), 0);
  EXPECT_LT(static_cast<std::uint64_t>(used.ru_maxrss) * 1024, std::uint64_t{1} << 30);
}

}  // namespace
