// The quillmere program end to end: the built executable run under the test's
// own X server, as Windows would start a screen saver.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <optional>
#include <regex>
#include <span>
#include <string>
#include <vector>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "core/src/svg/raster/png_codec.hpp"
#include "testing/eventually.hpp"
#include "testing/program_run.hpp"
#include "testing/screen_expectations.hpp"
#include "testing/settings_file.hpp"
#include "testing/temporary_folder.hpp"
#include "testing/unusual_files.hpp"
#include "testing/x_server_test.hpp"
#include "testing/x_session.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using quillmere_core::svg::PixelMap;
using quillmere_testing::contains;
using quillmere_testing::eventually;
using quillmere_testing::keep_screenshot;
using quillmere_testing::MappedWindow;
using quillmere_testing::ProgramRun;
using quillmere_testing::read_file;
using quillmere_testing::Screenshot;
using quillmere_testing::TemporaryFolder;

// The mean of the absolute differences of the colour channels, 0 to 255.
double mean_difference(const Screenshot& a, const PixelMap& b) {
  if (a.width != b.width || a.height != b.height) return 255;
  double sum = 0;
  for (std::size_t i = 0; i < a.bytes.size(); i += 4) {
    for (std::size_t c = 0; c < 3; ++c) sum += std::abs(int{a.bytes[i + c]} - int{b.bytes[i + c]});
  }
  return sum / (double(a.width) * a.height * 3);
}

// Things that stand at a path but are no file to read: made in the test's folder.
using quillmere_testing::Unusual;

struct UnusualFile {
  std::string name;  // what the case is
  Unusual kind;
  std::string reason;       // the text that refuses it
  std::uintmax_t size = 0;  // of the sparse file
};

// The unusual files of `kinds`, each with the text that refuses it where an
// outside file is checked; the sparse one is a byte over `size_limit_mb` MB.
std::vector<UnusualFile> unusual_files(std::initializer_list<Unusual> kinds, std::uintmax_t size_limit_mb = 0) {
  std::vector<UnusualFile> files;
  for (const Unusual kind : kinds) {
    switch (kind) {
      case Unusual::Pipe: files.push_back({"a named pipe", kind, "Not a regular file: a named pipe"}); break;
      case Unusual::Directory: files.push_back({"a directory", kind, "Not a regular file: a directory"}); break;
      case Unusual::Socket: files.push_back({"a socket", kind, "Not a regular file: a socket"}); break;
      case Unusual::ZeroDevice:
        files.push_back({"the zero device", kind, "Not a regular file: a character device"});
        break;
      case Unusual::RandomDevice:
        files.push_back({"the random device", kind, "Not a regular file: a character device"});
        break;
      case Unusual::Sparse:
        files.push_back({fmt::format("a file over {} MB", size_limit_mb), kind,
                         fmt::format("File too large: more than {} MB", size_limit_mb), (size_limit_mb << 20) + 1});
        break;
    }
  }
  return files;
}

constexpr unsigned screen_width = 640;
constexpr unsigned screen_height = 480;
// Generous: a run makes its renderer on the software GPU while other tests run.
constexpr auto start_limit = std::chrono::seconds(60);
// A run refusing an unusual file ends by itself in seconds: a pipe waited on, or
// a device read without end, would hold it until the limit.
constexpr auto refusal_limit = std::chrono::seconds(30);

class Program : public quillmere_testing::XServerTest {
 protected:
  Program() : XServerTest(screen_width, screen_height) {}
  // The program's environment in these tests, with `changes` put in: its
  // settings in this test's own folder, every log line at info level and above.
  std::map<std::string, std::string> environment_with(const std::map<std::string, std::string>& changes) {
    std::map<std::string, std::string> variables{
        {"DISPLAY", display()},     {"XDG_CONFIG_HOME", (folder_ / "config").string()},
        {"QUILLMERE_LOG", "info"},  {"QUILLMERE_LOG_STYLE", "never"},
        {"QUILLMERE_LOG_FILE", ""}, {"TZ", "UTC"},
    };
    for (const auto& [name, value] : changes) variables[name] = value;
    return variables;
  }

  // The program with `arguments` in that environment, changed by `environment`.
  ProgramRun start(const std::vector<std::string>& arguments,
                   const std::map<std::string, std::string>& environment = {}) {
    return ProgramRun::start(QUILLMERE_PROGRAM, arguments, folder_.path(), environment_with(environment));
  }

  fs::path file(const std::string& name, const std::string& contents) {
    std::ofstream(folder_ / name) << contents;
    return folder_ / name;
  }

  // Puts one of the unusual files at `path`; a file of `sparse_bytes` for Sparse.
  void make_unusual(Unusual kind, const fs::path& path, std::uintmax_t sparse_bytes = 0) {
    const auto made = unusual_.make(kind, path, sparse_bytes, "<svg");
    ASSERT_TRUE(made.has_value()) << made.error();
  }
  // The program with `arguments` once `unusual` stands at `path`; the run has
  // ended by itself with code 0.
  ProgramRun run_refusing(const UnusualFile& unusual, const fs::path& path, const std::vector<std::string>& arguments,
                          const std::map<std::string, std::string>& environment = {}) {
    make_unusual(unusual.kind, path, unusual.size);
    ProgramRun run = start(arguments, environment);
    EXPECT_EQ(run.wait(refusal_limit), 0) << run.standard_error();
    return run;
  }

  // Whether the keys typed into a dialog end it with a save that fails, which a
  // message box of its own then tells.
  enum class Save { EndsTheRun, FailsInAMessageBox };

  // The settings dialog started with `arguments` (/c and what follows), `keys`
  // typed into it once it shows, and the message box of a failed save closed
  // with OK when `save` says one comes; the run has ended with code 0, as every
  // end of the dialog does. The clock's window never shows beside it.
  ProgramRun run_dialog(const std::vector<std::string>& arguments, const std::vector<std::string>& keys,
                        Save save = Save::EndsTheRun) {
    ProgramRun run = start(arguments);
    const auto dialog = x().wait_for_window("Frostvale Settings", start_limit);
    if (!dialog) {
      ADD_FAILURE() << "no settings dialog\n" << run.standard_error();
      return run;
    }
    EXPECT_FALSE(x().find_window("Quillmere").has_value());
    x().focus(dialog->id);
    for (const std::string& key : keys) x().type_key(key);
    if (save == Save::FailsInAMessageBox) {
      // The box has the dialog's title, once the dialog has gone.
      std::optional<MappedWindow> box;
      eventually(
          [&] {
            box = x().find_window("Frostvale Settings");
            return (box && box->id != dialog->id) || !run.running();
          },
          start_limit);
      if (box && box->id != dialog->id) {
        x().focus(box->id);
        x().type_key("Return");
      } else {
        ADD_FAILURE() << "no message box\n" << run.standard_error();
      }
    }
    EXPECT_EQ(run.wait(start_limit), 0) << run.standard_error();
    return run;
  }

  // Ends a run that input does not end, as a window manager's close box does.
  void close(ProgramRun& run, const MappedWindow& window) {
    x().close_window(window.id);
    EXPECT_EQ(run.wait(start_limit), 0);
    EXPECT_NE(run.standard_error().find("INFO  quillmere_core::app] Exiting: Window closed\n"), std::string::npos);
  }

  // Waits until the clock is on the screen at its full resolution: the first
  // frame after the loading indicator comes from a preparation at a third of
  // the size, and the full-size background follows it. The frame drawn with
  // that background comes right after its log line; the screen then changes
  // twice, since the first change may still be a frame that was on its way
  // before the line (the seconds move, so it changes within a second).
  void wait_for_clock(ProgramRun& run) {
    bool ready = false;
    eventually(
        [&] {
          const std::string log = run.standard_error();
          ready = contains(log, "First frame rendered") && contains(log, "Full size background ready");
          return ready || !run.running();
        },
        start_limit);
    ASSERT_TRUE(ready) << run.standard_error();
    for (int change = 0; change < 2; ++change) {
      const Screenshot before = x().screenshot();
      ASSERT_TRUE(eventually([&] { return x().screenshot().bytes != before.bytes; }, start_limit))
          << keep_screenshot(before, "unchanged");
    }
  }

  // The built-in face as the renderer draws one frame of it offscreen, at a UTC
  // time, with setting arguments.
  PixelMap render(std::chrono::system_clock::time_point time, const std::vector<std::string>& settings, unsigned width,
                  unsigned height) {
    const auto seconds = std::chrono::floor<std::chrono::seconds>(time);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time - seconds).count();
    const std::string time_text = fmt::format("{:%Y-%m-%dT%H:%M:%S}.{:03}", seconds, ms);
    std::vector<std::string> arguments{"--time", time_text, "--size", fmt::format("{}x{}", width, height)};
    arguments.insert(arguments.end(), settings.begin(), settings.end());
    arguments.push_back("frame.png");
    ProgramRun run = ProgramRun::start(FACE_FRAME_PROGRAM, arguments, folder_.path(), {{"TZ", "UTC"}});
    EXPECT_EQ(run.wait(start_limit), 0) << run.standard_error();
    const std::string png = read_file(folder_ / "frame.png");
    auto map = quillmere_core::svg::decode_png(std::as_bytes(std::span(png)));
    EXPECT_TRUE(map.has_value());
    return map ? std::move(*map) : PixelMap{};
  }

  // Whether the picture on the screen is the built-in face at `time` with
  // `settings` rather than with `other_settings` or at another time: it is closer
  // to that render than to either other one by a wide margin.
  void expect_clock_at(const Screenshot& shot, std::chrono::system_clock::time_point time,
                       const std::vector<std::string>& settings, const std::vector<std::string>& other_settings) {
    const double same = mean_difference(shot, render(time, settings, shot.width, shot.height));
    const double other_look = mean_difference(shot, render(time, other_settings, shot.width, shot.height));
    const double other_time =
        mean_difference(shot, render(time + std::chrono::minutes(140), settings, shot.width, shot.height));
    EXPECT_LT(same * 3, other_look) << same << " against " << other_look << keep_screenshot(shot, "clock");
    EXPECT_LT(same * 3, other_time) << same << " against " << other_time << keep_screenshot(shot, "clock");
  }

  // A full-screen run with `arguments` shows the built-in face with `settings`
  // (not `other_settings`) at the current time once its clock is ready, and no
  // cursor; a key then ends it.
  void expect_clock_shown(const std::vector<std::string>& arguments, const std::vector<std::string>& settings,
                          const std::vector<std::string>& other_settings) {
    ProgramRun run = start(arguments);
    ASSERT_TRUE(x().wait_for_window("Quillmere", start_limit).has_value()) << run.standard_error();
    wait_for_clock(run);
    const auto time = std::chrono::system_clock::now();
    const Screenshot shot = x().screenshot();
    EXPECT_FALSE(x().cursor_visible());
    EXPECT_EQ(end_with_a_key(run), 0) << run.standard_error();
    expect_clock_at(shot, time, settings, other_settings);
  }

  // A key typed while the clock window is still taking the focus reaches it as a
  // key already held, which rightly does not end the run: type until it ends.
  std::optional<int> end_with_a_key(ProgramRun& run) {
    eventually(
        [&] {
          x().type_key("a");
          return run.wait(std::chrono::seconds(2)).has_value();
        },
        start_limit);
    return run.wait(start_limit);
  }

  TemporaryFolder folder_;
  quillmere_testing::UnusualFiles unusual_;  // the sockets close before the folder goes
};

TEST_F(Program, RunsFullScreenForNoKeyOrTheSaverKeyAndEndsOnAKey) {
  const std::vector<std::vector<std::string>> command_lines = {{}, {"/s"}, {"-S"}, {"/s:5"}, {"screensaver"}};
  for (const auto& arguments : command_lines) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    ProgramRun run = start(arguments);
    const auto window = x().wait_for_window("Quillmere", start_limit);
    ASSERT_TRUE(window.has_value()) << run.standard_error();
    EXPECT_EQ(window->width, screen_width);
    EXPECT_EQ(window->height, screen_height);
    EXPECT_EQ(end_with_a_key(run), 0) << run.standard_error();
    EXPECT_TRUE(contains(run.standard_error(), "INFO  quillmere_core::app] Exiting: key pressed\n"))
        << run.standard_error();
  }
}

TEST_F(Program, ShowsTheClockAtTheCurrentTimeWithoutACursor) {
  // Without snow: nothing then moves between the ticks but the seconds snake.
  expect_clock_shown({"--snow", "false"}, {"--snow", "false"}, {"--snow", "false", "--fieldcolor", "#1f4e8c"});
}

TEST_F(Program, ASettingArgumentHoldsForTheRun) {
  expect_clock_shown({"/s", "--glass", "true", "--snow", "false"}, {"--glass", "true", "--snow", "false"},
                     {"--glass", "false", "--snow", "false"});
}

TEST_F(Program, ASettingSavedInTheDialogShowsInTheNextRun) {
  run_dialog({"/c"}, {"space", "Return"});  // the focus starts on "Glass": tick it, then OK
  expect_clock_shown({"--snow", "false"}, {"--glass", "true", "--snow", "false"},
                     {"--glass", "false", "--snow", "false"});
}

TEST_F(Program, OpensTheDialogForTheConfigureKey) {
  for (const std::string key : {"/c", "/c:4321"}) {
    SCOPED_TRACE(key);
    run_dialog({key}, {"Escape"});
  }
}

TEST_F(Program, TheDialogPassesOverSettingArguments) {
  run_dialog({"/c", "--glass", "true"}, {"Return"});  // OK with what the dialog shows: the stored or default values
  const std::string hive = read_file(folder_ / "config" / "quillmere" / "user.reg");
  EXPECT_TRUE(std::regex_search(hive, std::regex(R"("glass"=dword:0+\r?\n)"))) << hive;
}

TEST_F(Program, APreviewWithoutAHandleEndsWithCodeOne) {
  for (const std::string key : {"/p", "-P", "/p:1234"}) {
    SCOPED_TRACE(key);
    ProgramRun run = start({key});
    EXPECT_EQ(run.wait(start_limit), 1);
    EXPECT_TRUE(contains(run.standard_error(), "ERROR quillmere_windows] Preview mode requires window handle\n"))
        << run.standard_error();
  }
}

TEST_F(Program, APreviewDrawsInItsParentAtItsSizeUntilTheParentGoes) {
  const std::uint64_t parent = x().create_window(320, 240);
  // The handle as the control panel may pass it: with a sign and blanks around it.
  ProgramRun run = start({"/p", " +" + std::to_string(parent) + " "});
  const auto window = x().wait_for_window("Quillmere", start_limit);
  ASSERT_TRUE(window.has_value()) << run.standard_error();
  EXPECT_EQ(window->x, 0);
  EXPECT_EQ(window->y, 0);
  EXPECT_EQ(window->width, 320u);
  EXPECT_EQ(window->height, 240u);
  wait_for_clock(run);
  const Screenshot picture = x().screenshot();
  // The dial is drawn inside the parent's rectangle, nothing beside it.
  const std::uint8_t* inside = picture.pixel(160, 120);
  const std::uint8_t* beside = picture.pixel(480, 120);
  EXPECT_NE(std::vector<std::uint8_t>(inside, inside + 3), std::vector<std::uint8_t>(beside, beside + 3))
      << keep_screenshot(picture, "preview");

  x().focus(window->id);
  x().type_key("a");  // input never ends a preview
  x().destroy_window(parent);
  EXPECT_EQ(run.wait(start_limit), 0) << run.standard_error();
  const std::string log = run.standard_error();
  EXPECT_FALSE(contains(log, "Exiting: key pressed")) << log;
  EXPECT_TRUE(contains(log, "Exiting: Window closed")) << log;
}

TEST_F(Program, ABadPreviewHandleRunsInAnOrdinaryWindowThatInputDoesNotEnd) {
  const std::uint64_t unused = x().create_window(64, 64);
  x().destroy_window(unused);
  const std::string handles[] = {"abc", "-5", "+", "99999999999999999999", std::to_string(unused)};
  for (const std::string& handle : handles) {
    SCOPED_TRACE(handle);
    ProgramRun run = start({"/p", handle});
    const auto window = x().wait_for_window("Quillmere", start_limit);
    ASSERT_TRUE(window.has_value()) << run.standard_error();
    EXPECT_EQ(window->width, 800u);
    EXPECT_EQ(window->height, 600u);
    EXPECT_TRUE(
        contains(run.standard_error(), "ERROR quillmere_windows] Invalid preview window handle: " + handle + "\n"))
        << run.standard_error();
    EXPECT_TRUE(x().cursor_visible());
    x().focus(window->id);
    x().type_key("a");
    close(run, *window);
    EXPECT_FALSE(contains(run.standard_error(), "Exiting: key pressed"));
  }
}

TEST_F(Program, AFaceFileThatCannotBeDrawnEndsTheRunWithCodeZero) {
  struct Case {
    std::string argument;
    std::string detected;  // the face kind's log name
    std::string failure;
  };
  file("anim.json", "{}");
  file("broken.SVG", "not a drawing");
  const Case cases[] = {
      {"clock.svg", "SVG Clock (metadata-driven)", "Failed to load SVG: "},
      {"movie.swf", "", "Renderer creation failed: "},
      {"anim.json", "Lottie JSON Animation", "Renderer creation failed: Lottie format not yet implemented"},
      {"broken.SVG", "SVG Clock (metadata-driven)", "Renderer creation failed: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);
    ProgramRun run = start({c.argument});
    EXPECT_EQ(run.wait(start_limit), 0);
    const std::string log = run.standard_error();
    EXPECT_TRUE(contains(log, "INFO  quillmere_core::view] Detected format: " + c.detected)) << log;
    EXPECT_TRUE(contains(log, "ERROR quillmere_core::app] Renderer creation failed: ")) << log;
    EXPECT_TRUE(contains(log, c.failure)) << log;
  }
}

TEST_F(Program, AFaceFileWithAnotherEndingEndsWithCodeOne) {
  file("notes.txt", "a note");
  fs::create_directory(folder_ / "faces");
  for (const std::string argument : {"notes.txt", "faces"}) {
    SCOPED_TRACE(argument);
    ProgramRun run = start({argument});
    EXPECT_EQ(run.wait(start_limit), 1);
    EXPECT_TRUE(contains(run.standard_error(),
                         "Error: Unsupported file format: " + argument + ". Supported: .svg, .swf, .json\n"))
        << run.standard_error();
  }
}

TEST_F(Program, AnUpperCaseEndingThatNamesNoFileRunsTheBuiltInFace) {
  ProgramRun run = start({"clock.SVG"});
  ASSERT_TRUE(x().wait_for_window("Quillmere", start_limit).has_value()) << run.standard_error();
  EXPECT_EQ(end_with_a_key(run), 0);
  EXPECT_FALSE(contains(run.standard_error(), "Loading SVG file"));
}

TEST_F(Program, WithoutADisplayItSaysSo) {
  ProgramRun clock = start({}, {{"DISPLAY", ""}});
  EXPECT_EQ(clock.wait(start_limit), 1);
  EXPECT_EQ(clock.standard_error(), "Error: no X display: DISPLAY is not set\n");
  // The dialog's failure is logged, and the run still ends well.
  ProgramRun dialog = start({"/c"}, {{"DISPLAY", ""}});
  EXPECT_EQ(dialog.wait(start_limit), 0);
  EXPECT_TRUE(contains(dialog.standard_error(), "ERROR quillmere_windows] Cannot show settings dialog: "))
      << dialog.standard_error();
}

TEST_F(Program, ASaveThatFailsIsLoggedWithTheSystemsText) {
  // A settings file that does not parse is never written over.
  fs::create_directories(folder_ / "config" / "quillmere");
  const fs::path hive = file("config/quillmere/user.reg", "not a registry file\n");
  const ProgramRun dialog = run_dialog({"/c"}, {"Return"}, Save::FailsInAMessageBox);
  EXPECT_TRUE(
      contains(dialog.standard_error(), "ERROR quillmere_windows] Cannot save settings: The registry is corrupted."))
      << dialog.standard_error();
  EXPECT_EQ(read_file(hive), "not a registry file\n");
}

TEST_F(Program, WritesOnlyErrorsToTheLogFileWithoutAFilter) {
  const fs::path log_file = folder_ / "run.log";
  ProgramRun run = start({"clock.svg"}, {{"QUILLMERE_LOG", ""}, {"QUILLMERE_LOG_FILE", log_file.string()}});
  EXPECT_EQ(run.wait(start_limit), 0);
  EXPECT_EQ(run.standard_error(), "");
  const std::string log = read_file(log_file);
  EXPECT_TRUE(contains(log, " ERROR quillmere_core::app] Renderer creation failed: Failed to load SVG: ")) << log;
  EXPECT_FALSE(contains(log, " INFO ")) << log;
}

TEST_F(Program, ALogFileInAMissingFolderIsReportedAndTheLogStaysOnStandardError) {
  const std::string log_file = (folder_ / "missing" / "run.log").string();
  ProgramRun run = start({"clock.svg"}, {{"QUILLMERE_LOG_FILE", log_file}});
  EXPECT_EQ(run.wait(start_limit), 0);
  const std::string log = run.standard_error();
  EXPECT_TRUE(log.starts_with("Cannot open log file " + log_file + ": No such file or directory\n")) << log;
  EXPECT_TRUE(contains(log, "Renderer creation failed")) << log;
}

TEST_F(Program, AFaceThatIsNoFileOrTooLargeIsRefusedBeforeItIsRead) {
  const auto cases = unusual_files(
      {Unusual::Pipe, Unusual::ZeroDevice, Unusual::RandomDevice, Unusual::Directory, Unusual::Socket, Unusual::Sparse},
      16);
  int index = 0;
  for (const UnusualFile& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string face = "face" + std::to_string(index++) + ".svg";
    const ProgramRun run = run_refusing(c, folder_ / face, {face});
    EXPECT_TRUE(contains(run.standard_error(),
                         "ERROR quillmere_core::app] Renderer creation failed: Failed to load SVG: " + c.reason + "\n"))
        << run.standard_error();
    EXPECT_FALSE(x().find_window("Quillmere").has_value());
  }
}

TEST_F(Program, ASettingsFileThatIsNoFileOrTooLargeIsNotReadAndNotWritten) {
  const auto cases =
      unusual_files({Unusual::Pipe, Unusual::ZeroDevice, Unusual::Directory, Unusual::Socket, Unusual::Sparse}, 1);
  for (const UnusualFile& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path hive = folder_ / "config" / "quillmere" / "user.reg";
    fs::remove_all(folder_ / "config");
    // Settings are loaded, then the missing face ends the run.
    const ProgramRun run = run_refusing(c, hive, {"clock.svg"});
    EXPECT_TRUE(contains(run.standard_error(), "WARN  quillmere_platform::win32::registry] The registry file " +
                                                   hive.string() + " is refused (" + c.reason + ")"))
        << run.standard_error();
  }
}

TEST_F(Program, TheDialogDoesNotSaveOverASettingsFileItRefused) {
  struct Case {
    Unusual kind;
    std::string save_error;
  };
  const Case cases[] = {
      {Unusual::Pipe, "An I/O operation initiated by the registry failed unrecoverably."},
      {Unusual::Sparse, "The registry is corrupted."},
  };
  for (const Case& c : cases) {
    const fs::path hive = folder_ / "config" / "quillmere" / "user.reg";
    fs::remove_all(folder_ / "config");
    make_unusual(c.kind, hive, (std::uintmax_t{1} << 20) + 1);
    const auto type = fs::symlink_status(hive).type();
    const ProgramRun dialog = run_dialog({"/c"}, {"Return"}, Save::FailsInAMessageBox);
    EXPECT_TRUE(contains(dialog.standard_error(), "ERROR quillmere_windows] Cannot save settings: " + c.save_error))
        << dialog.standard_error();
    EXPECT_EQ(fs::symlink_status(hive).type(), type);
    if (c.kind == Unusual::Sparse) {
      EXPECT_EQ(fs::file_size(hive), (std::uintmax_t{1} << 20) + 1);
    }
  }
}

TEST_F(Program, TheDialogNeverSavesASettingsFilePastTheSizeThatIsRead) {
  // A byte under the 1 MB that is read, the dial colour stored alone or with
  // every other setting of the face.
  constexpr std::size_t size = (std::size_t{1} << 20) - 1;
  struct Case {
    std::string what;
    std::string stored;
    std::string error;  // the save's error line; empty: it is written
  };
  const Case cases[] = {
      {"values added", "\"fieldcolor\"=\"#1f4e8c\"\n",
       "ERROR quillmere_windows] Cannot save settings: The file size exceeds the limit allowed and cannot be saved.\n"},
      {"a value changed in place",
       "\"backgroundcolor\"=\"#000000\"\n\"glass\"=dword:00000000\n\"fieldcolor\"=\"#1f4e8c\"\n\"snow\"=dword:"
       "00000001\n",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder_ / "config");
    fs::create_directories(folder_ / "config" / "quillmere");
    const std::string text = quillmere_testing::settings_file_of_size(size, c.stored);
    const fs::path hive = file("config/quillmere/user.reg", text);
    // Tick "Glass", then OK.
    const ProgramRun dialog =
        run_dialog({"/c"}, {"space", "Return"}, c.error.empty() ? Save::EndsTheRun : Save::FailsInAMessageBox);
    const std::string saved = read_file(hive);
    if (!c.error.empty()) {
      EXPECT_TRUE(contains(dialog.standard_error(), c.error)) << dialog.standard_error();
      EXPECT_TRUE(saved == text) << "the file was changed";
    } else {
      EXPECT_FALSE(contains(dialog.standard_error(), "Cannot save settings")) << dialog.standard_error();
      EXPECT_LE(saved.size(), size);
      EXPECT_TRUE(contains(saved, "\"glass\"=dword:00000001\n"));
    }
    // The next run reads the file without a word against it.
    ProgramRun next = start({"clock.svg"});
    EXPECT_EQ(next.wait(start_limit), 0);
    EXPECT_FALSE(contains(next.standard_error(), "quillmere_platform::win32::registry")) << next.standard_error();
  }
}

TEST_F(Program, ALogFileThatIsNoFileIsReportedAndTheLogStaysOnStandardError) {
  int index = 0;
  for (UnusualFile c : unusual_files({Unusual::Pipe, Unusual::ZeroDevice, Unusual::Directory, Unusual::Socket})) {
    SCOPED_TRACE(c.name);
    // Opened for writing, a directory is refused by the system before its kind is asked.
    if (c.kind == Unusual::Directory) c.reason = "Is a directory";
    const fs::path log_file = folder_ / ("run" + std::to_string(index++) + ".log");
    const ProgramRun run = run_refusing(c, log_file, {"clock.svg"}, {{"QUILLMERE_LOG_FILE", log_file.string()}});
    const std::string log = run.standard_error();
    EXPECT_TRUE(log.starts_with("Cannot open log file " + log_file.string() + ": " + c.reason + "\n")) << log;
    EXPECT_TRUE(contains(log, "Renderer creation failed")) << log;
  }
}

TEST_F(Program, ALogFileThatStopsTakingLinesIsToldOnceAndTheLogGoesOnOnStandardError) {
  // The file may grow to 512 bytes (one block of `ulimit -f`): the lines of a
  // run whose face is missing take some 550, the last of them an error.
  const fs::path log_file = folder_ / "run.log";
  ProgramRun run =
      ProgramRun::start("/bin/sh", {"-c", "ulimit -f 1 && exec \"$0\" \"$@\"", QUILLMERE_PROGRAM, "clock.svg"},
                        folder_.path(), environment_with({{"QUILLMERE_LOG_FILE", log_file.string()}}));
  EXPECT_EQ(run.wait(start_limit), 0) << "ended by a signal";
  const std::string log = run.standard_error();
  const std::string report =
      "Cannot write log file " + log_file.string() + ": File too large; the log continues on standard error\n";
  EXPECT_TRUE(log.starts_with(report)) << log;
  EXPECT_EQ(log.find(report, 1), std::string::npos) << "told once\n" << log;
  EXPECT_TRUE(contains(log, " ERROR quillmere_core::app] Renderer creation failed: Failed to load SVG: ")) << log;
  const std::string file = read_file(log_file);
  EXPECT_LE(file.size(), 512u);
  EXPECT_TRUE(contains(file, " INFO  quillmere_core::view] Detected format: ")) << file;
}

TEST_F(Program, AnOutputWhoseReaderHasGoneDoesNotEndTheRun) {
  struct Case {
    std::vector<std::string> arguments;
    int exit_code;
  };
  file("notes.txt", "a note");
  const Case cases[] = {
      {{"clock.svg"}, 0},  // log lines, then the end of a run whose face is missing
      {{"notes.txt"}, 1},  // the "Error: " line of a face file of another kind
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]);  // the reader has gone before the first line
    std::vector<std::string> arguments{"-c", "exec \"$0\" \"$@\" >&" + std::to_string(ends[1]) + " 2>&1",
                                       QUILLMERE_PROGRAM};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    ProgramRun run =
        ProgramRun::start("/bin/sh", arguments, folder_.path(), environment_with({{"QUILLMERE_LOG", "debug"}}));
    ::close(ends[1]);
    EXPECT_EQ(run.wait(refusal_limit), c.exit_code) << "ended by a signal";
  }
}

}  // namespace
