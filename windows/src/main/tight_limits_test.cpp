// The program under the tight limits a session may set, end to end under the
// test's own X server: a small stack (`ulimit -s 64`) and a soft limit on the
// size of files (`ulimit -S -f 1`) neither stop it reading its face nor drawing
// it; a hard limit too small for the drawing fails the renderer with a clear
// error, and the run still ends in order.
//
// The limits are set by a shell for the program alone. Its log is passed on
// through a pipe to the run's output file, which a file-size limit would
// otherwise cut.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "testing/eventually.hpp"
#include "testing/program_run.hpp"
#include "testing/screen_expectations.hpp"
#include "testing/temporary_folder.hpp"
#include "testing/x_server_test.hpp"
#include "testing/x_session.hpp"

namespace {

namespace fs = std::filesystem;
using quillmere_testing::contains;
using quillmere_testing::eventually;
using quillmere_testing::keep_screenshot;
using quillmere_testing::ProgramRun;
using quillmere_testing::Screenshot;
using quillmere_testing::TemporaryFolder;

// Generous: a run makes its renderer on the software GPU while other tests run.
constexpr auto limit = std::chrono::seconds(60);
constexpr unsigned screen_width = 1280;
constexpr unsigned screen_height = 720;
constexpr std::array<int, 3> red{255, 0, 0};

// A red face, made larger than any buffer a read might take at once by a long
// comment.
const std::string red_face =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"160\" height=\"90\">"
    "<rect width=\"160\" height=\"90\" fill=\"#ff0000\"/><!-- " +
    std::string(200000, 'x') + " --></svg>\n";

class TightLimits : public quillmere_testing::XServerTest {
 protected:
  TightLimits() : XServerTest(screen_width, screen_height) {}

  fs::path face_file() {
    const fs::path path = folder_ / "red.svg";
    std::ofstream(path, std::ios::binary) << red_face;
    return path;
  }

  // `program` with `arguments` under the shell's `ulimit` options `limits`; its
  // standard output and error both go to the run's standard error, through a
  // pipe. The run's exit code is the program's.
  ProgramRun start(const std::string& limits, const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<std::string> line{"-c", "set -o pipefail; (ulimit " + limits + " && exec \"$@\") 2>&1 | cat >&2",
                                  "bash", program};
    line.insert(line.end(), arguments.begin(), arguments.end());
    return ProgramRun::start("/bin/bash", line, folder_.path(),
                             {{"DISPLAY", display()},
                              {"XDG_CONFIG_HOME", (folder_ / "config").string()},
                              {"QUILLMERE_LOG", "info"},
                              {"QUILLMERE_LOG_STYLE", "never"},
                              {"QUILLMERE_LOG_FILE", ""}});
  }

  // Waits until the run has drawn its face at full size, then ends it with a
  // key; expects no error on the way and the exit code 0. Gives what the screen
  // showed.
  Screenshot expect_drawn_and_ended(ProgramRun& run) {
    bool drawn = false;
    eventually(
        [&] {
          drawn = contains(run.standard_error(), "Full size background ready");
          return drawn || !run.running();
        },
        limit);
    EXPECT_TRUE(drawn) << run.standard_error();
    Screenshot shot = x().screenshot();
    eventually(
        [&] {
          x().type_key("a");
          return run.wait(std::chrono::seconds(2)).has_value();
        },
        limit);
    EXPECT_EQ(run.wait(limit), 0) << run.standard_error();
    EXPECT_FALSE(contains(run.standard_error(), " ERROR ")) << run.standard_error();
    return shot;
  }

  TemporaryFolder folder_;
};

TEST_F(TightLimits, ASmallStackReadsTheFaceAndGoesOn) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // The sanitizers' frames are several times larger: their program overflows
  // such a stack wherever it draws, and this test would tell nothing.
  GTEST_SKIP() << "not under a sanitizer";
#endif
  const fs::path face = face_file();
  // The reader of faces alone: it reads the file and its metadata.
  ProgramRun check = start("-s 64", FACE_CHECK_PROGRAM, {face.string()});
  EXPECT_EQ(check.wait(limit), 0) << check.standard_error();
  EXPECT_TRUE(check.standard_error().starts_with("ok\n")) << check.standard_error();

  ProgramRun run = start("-s 64", QUILLMERE_PROGRAM, {face.string()});
  const Screenshot shot = expect_drawn_and_ended(run);
  EXPECT_TRUE(contains(run.standard_error(), "SVG loaded: " + std::to_string(red_face.size()) + " bytes"))
      << run.standard_error();
  EXPECT_EQ(shot.rgb(screen_width / 2, screen_height / 2), red) << keep_screenshot(shot, "small_stack");
}

TEST_F(TightLimits, ASoftFileSizeLimitDoesNotStopTheDrawing) {
  const fs::path face = face_file();
  {
    SCOPED_TRACE("a face file");
    ProgramRun run = start("-S -f 1", QUILLMERE_PROGRAM, {face.string()});
    const Screenshot shot = expect_drawn_and_ended(run);
    EXPECT_EQ(shot.rgb(screen_width / 2, screen_height / 2), red) << keep_screenshot(shot, "soft_size_limit");
  }
  {
    SCOPED_TRACE("the built-in face");
    ProgramRun run = start("-S -f 1", QUILLMERE_PROGRAM, {});
    const Screenshot shot = expect_drawn_and_ended(run);
    // The clock is there: the screen is not of one colour.
    EXPECT_NE(shot.rgb(screen_width / 2, screen_height / 2), shot.rgb(0, 0))
        << keep_screenshot(shot, "soft_size_limit_built_in");
  }
}

TEST_F(TightLimits, AHardFileSizeLimitTooSmallForTheDrawingFailsTheRendererClearly) {
  ProgramRun run = start("-f 1", QUILLMERE_PROGRAM, {face_file().string()});
  EXPECT_EQ(run.wait(limit), 0) << run.standard_error();
  EXPECT_TRUE(contains(run.standard_error(), "ERROR quillmere_core::app] Renderer creation failed: "))
      << run.standard_error();
  EXPECT_TRUE(contains(run.standard_error(), "shared memory cannot be sized: File too large\n"))
      << run.standard_error();
}

}  // namespace
