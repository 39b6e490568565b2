// The store over the Linux hive file: what is kept byte for byte, what happens to
// a file that does not parse, cannot be read or is no file to read, a save near
// the size the reader takes, links left beside it, where the file lives, two
// processes saving at the same time, and a lock that another process keeps.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/src/log/log.hpp"
#include "core/src/log/testing/log_line.hpp"
#include "platform/win32/registry_api.hpp"
#include "platform/win32/testing/scoped_hive.hpp"
#include "testing/eventually.hpp"
#include "testing/program_run.hpp"
#include "testing/settings_file.hpp"
#include "testing/temporary_folder.hpp"
#include "testing/unblocked_call.hpp"
#include "testing/unusual_files.hpp"
#include "windows/src/main/settings_store/settings_store.hpp"

namespace {

using namespace quillmere_core::settings;
using namespace quillmere_windows::settings_store;
using quillmere_core::log::test_support::log_line;
using quillmere_platform::win32::testing::ScopedHive;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The table that every case here loads and saves with: four settings of two kinds, each with its
// default, the name the store uses and a label.
const std::vector<SettingDef> table = {
    {{SettingKind::Color{{0, 0, 0}}}, "backgroundcolor", "Background"},
    {{SettingKind::Boolean{false}}, "glass", "Glass"},
    {{SettingKind::Color{{0x85, 0, 0}}}, "fieldcolor", "Field"},
    {{SettingKind::Boolean{true}}, "snow", "Snow"},
};

// Creates the parent folders first, since the hive's folder may not exist yet; the binary mode
// lets "\r\n" line ends reach the file unchanged, which the byte-for-byte case relies on.
void write_file(const std::filesystem::path& path, std::string_view text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Reads the whole file in binary so that carriage returns are kept for comparison; a file that
// cannot be opened gives an empty string.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The file mixes CRLF ends, a comment line, blank lines, a key of another program, a section and a
// value name in other letter case, and a value the table does not declare; a save of the settings
// just loaded must leave every byte as it was.
TEST(SettingsStoreFile, ALoadAndASaveThatChangeNothingKeepTheFileByteForByte) {
  const ScopedHive hive;
  const std::string text =
      "REGEDIT4\r\n"
      "; written by hand\r\n"
      "\r\n"
      "[HKEY_CURRENT_USER\\Software\\Other]\r\n"
      "\"x\"=hex(2):25,00,50,00,41,00,54,00,48,00,25,00,00,00\r\n"
      "\r\n"
      "[hkey_current_user\\software\\quillmere\\frostvale]\r\n"
      "\"GLASS\"=dword:1\r\n"
      "\"fieldcolor\"=\"#850000\"\r\n"
      "\"backgroundcolor\"=\"#0a0b0c\"\r\n"
      "\"not in the table\"=hex:01,02\r\n";
  write_file(hive.file(), text);
  const Settings loaded = load_settings("Frostvale", table);
  // Three of the four table settings are found: glass despite its upper-case name, fieldcolor and
  // backgroundcolor; snow is absent and the undeclared value is not taken.
  EXPECT_EQ(loaded.size(), 3u);
  // ASSERT, so that a failed save stops the case before the file is compared.
  ASSERT_TRUE(save_settings("Frostvale", table, loaded));
  EXPECT_EQ(read_file(hive.file()), text);
}

TEST(SettingsStoreFile, AFileThatDoesNotParseIsKeptAndReportedOnce) {
  const ScopedHive hive;
  const std::string text =
      "REGEDIT4\n"
      "[HKEY_CURRENT_USER\\Software\\Quillmere\\Frostvale]\n"
      "\"glass\"=dword:1\n"
      "\"fieldcolor\"=\"#850000\n";
  write_file(hive.file(), text);
  {
    const quillmere_core::log::LogCapture capture;
    // Nothing is loaded from such a file, not even glass, which comes before the broken line.
    EXPECT_EQ(load_settings("Frostvale", table), Settings{});
    // Exactly one warning from the registry target, naming both the file and the line.
    EXPECT_THAT(capture.lines(),
                ElementsAre(log_line(quillmere_core::log::Level::Warn, "quillmere_platform::win32::registry",
                                     AllOf(HasSubstr(hive.file().string()), HasSubstr("line 4")))));
  }
  Settings settings;
  insert_setting(settings, "glass", SettingValue::Boolean(false));
  // The save refuses with ERROR_REGISTRY_CORRUPT instead of writing a new file over the broken
  // one.
  EXPECT_EQ(save_settings("Frostvale", table, settings), std::unexpected(Win32Error{ERROR_REGISTRY_CORRUPT}));
  // The broken file keeps its bytes and no ".new" file is left beside it.
  EXPECT_EQ(read_file(hive.file()), text);
  EXPECT_FALSE(std::filesystem::exists(hive.file().string() + ".new"));
}

// Each case puts something other than a regular file of acceptable size at the hive's path, then
// checks that the load warns once and the save fails without replacing it.
TEST(SettingsStoreFile, AHiveThatIsNoFileOrTooLargeIsRefusedWithAWarningAndKept) {
  using quillmere_testing::Unusual;
  struct Case {
    std::string name;
    Unusual kind;
    // The text expected inside the warning's parentheses.
    std::string reason;
    // What the save returns: a path that is no file is an I/O failure, an oversized file counts as
    // corrupt.
    Win32Error save_error;
  };
  const Case cases[] = {
      {"a named pipe", Unusual::Pipe, "Not a regular file: a named pipe", ERROR_REGISTRY_IO_FAILED},
      {"a directory", Unusual::Directory, "Not a regular file: a directory", ERROR_REGISTRY_IO_FAILED},
      {"a link to an endless device", Unusual::ZeroDevice, "Not a regular file: a character device",
       ERROR_REGISTRY_IO_FAILED},
      {"a socket", Unusual::Socket, "Not a regular file: a socket", ERROR_REGISTRY_IO_FAILED},
      // One byte over the stated limit, refused by its size before it is read.
      {"a file over 1 MB", Unusual::Sparse, "File too large: more than 1 MB", ERROR_REGISTRY_CORRUPT},
  };
  // Each case gets a fresh hive, so nothing made for one case is seen by the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScopedHive hive;
    quillmere_testing::UnusualFiles specials;  // its socket closes before the hive's folder goes
    // For the sparse file, (1 << 20) + 1 = 1048577 bytes is one byte past the 1 MB limit.
    const auto made = specials.make(c.kind, hive.file(), (std::uintmax_t{1} << 20) + 1, "REGEDIT4\n");
    ASSERT_TRUE(made.has_value()) << made.error();
    // Recorded before the load and save so that afterwards the path can be shown to be of the same
    // kind; the size is taken only for a regular file, 0 otherwise.
    const auto kind_before = std::filesystem::symlink_status(hive.file()).type();
    const auto size_before =
        std::filesystem::is_regular_file(hive.file()) ? std::filesystem::file_size(hive.file()) : 0;
    {
      const quillmere_core::log::LogCapture capture;
      // The load gives no values and exactly one warning, with the refusal's reason between
      // parentheses.
      EXPECT_EQ(quillmere_testing::unblocked_call(hive.file(), [] { return load_settings("Frostvale", table); }),
                Settings{});
      EXPECT_THAT(capture.lines(),
                  ElementsAre(log_line(quillmere_core::log::Level::Warn, "quillmere_platform::win32::registry",
                                       "The registry file " + hive.file().string() + " is refused (" + c.reason +
                                           "); its values are not used and it is not written")));
    }
    Settings settings;
    insert_setting(settings, "glass", SettingValue::Boolean(true));
    EXPECT_EQ(
        quillmere_testing::unblocked_call(hive.file(), [&] { return save_settings("Frostvale", table, settings); }),
        std::unexpected(Win32Error{c.save_error}));
    // The save must not put a regular file in place of the pipe, directory, link or socket.
    EXPECT_EQ(std::filesystem::symlink_status(hive.file()).type(), kind_before);
    // Only a regular file has a size to compare, so here only the sparse file is checked, still at
    // 1048577 bytes.
    if (size_before != 0) {
      EXPECT_EQ(std::filesystem::file_size(hive.file()), size_before);
    }
  }
}

// What a load and a save of the built-in face's settings do in a child process
// where file modes bind, as lines: "no values" or "values", each log line, and
// the save's code. Root reads and writes any file, so a child of root gives that
// up in a user namespace of its own into which no user is mapped. None when the
// system allows no such namespace, or the file can still be read there.
std::optional<std::string> load_and_save_where_modes_bind(const std::filesystem::path& file) {
  // The child's report has to come back through a pipe, since after fork the two processes share
  // no memory.
  int report[2];
  if (::pipe(report) != 0) return std::nullopt;
  const pid_t child = ::fork();
  // fork failed: no report, as for any other case the parent cannot judge.
  if (child < 0) return std::nullopt;
  if (child == 0) {
    ::close(report[0]);
    // A child running as root moves into a new user namespace so that file modes bind it; when the
    // system refuses, it exits with 77, which the parent reads as no report.
    if (::geteuid() == 0 && ::unshare(CLONE_NEWUSER) != 0) ::_exit(77);
    // If the file can still be read, the refusal cannot be shown, so the child gives up the same
    // way.
    if (::access(file.c_str(), R_OK) == 0) ::_exit(77);
    std::string out;
    {
      // The capture spans only the load, so the lines reported are the load's own.
      const quillmere_core::log::LogCapture capture;
      out += load_settings("Frostvale", table).empty() ? "no values\n" : "values\n";
      for (const auto& line : capture.lines()) {
        out += (line.level == quillmere_core::log::Level::Warn ? "warning " : "other ") + line.target + ": " +
               line.message + "\n";
      }
    }
    Settings settings;
    insert_setting(settings, "glass", SettingValue::Boolean(true));
    const auto saved = save_settings("Frostvale", table, settings);
    // 0 for a successful save, otherwise the Win32 error number.
    out += "save: " + std::to_string(saved ? 0 : saved.error()) + "\n";
    // A short write exits with 1, so the parent never takes a partial report.
    const bool written = ::write(report[1], out.data(), out.size()) == static_cast<ssize_t>(out.size());
    ::_exit(written ? 0 : 1);
  }
  ::close(report[1]);
  std::string out;
  char buffer[4096];
  // The parent closed its own write end first, so read returns 0 once the child has exited and its
  // end is closed; without that close the loop would never end.
  for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) > 0;) out.append(buffer, std::size_t(got));
  ::close(report[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // A signal, exit 77, exit 1 or any other non-zero status all give no report.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return out;
}

TEST(SettingsStoreFile, AFileThatCannotBeReadIsRefusedWithAWarningAndNeverSavedOver) {
  const ScopedHive hive;
  const std::string text = "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Quillmere\\Frostvale]\n\"glass\"=dword:0\n";
  write_file(hive.file(), text);
  // Mode 0 takes every read and write right away, the owner's included.
  ASSERT_EQ(::chmod(hive.file().c_str(), 0), 0);
  const auto report = load_and_save_where_modes_bind(hive.file());
  // The owner's rights are restored before skipping, so the file can be removed afterwards.
  if (!report) {
    ::chmod(hive.file().c_str(), 0600);
    GTEST_SKIP() << "the system cannot make a file unreadable for this user";
  }
  // The whole report: no values, one warning carrying the system's error text, and
  // ERROR_ACCESS_DENIED from the save.
  EXPECT_EQ(*report, "no values\nwarning quillmere_platform::win32::registry: The registry file " +
                         hive.file().string() +
                         " cannot be read (Permission denied); its values are not used and it is not written until "
                         "it is mended\nsave: " +
                         std::to_string(ERROR_ACCESS_DENIED) + "\n");
  struct stat status {};
  ASSERT_EQ(::stat(hive.file().c_str(), &status), 0);
  // The save did not change the mode either: all twelve mode bits are still 0.
  EXPECT_EQ(status.st_mode & 07777, 0u);
  ::chmod(hive.file().c_str(), 0600);
  // Once readable again, the file still holds the text written before the chmod.
  EXPECT_EQ(read_file(hive.file()), text);
  EXPECT_FALSE(std::filesystem::exists(hive.file().string() + ".new"));
}

TEST(SettingsStoreFile, ASaveIsNeverWrittenPastTheSizeTheReaderTakes) {
  // 1 << 20 = 1048576 bytes, the size the reader takes.
  constexpr std::size_t limit = std::size_t{1} << 20;
  // The lines the built-in face's section holds in each case's file; `before` is what they load
  // as.
  const std::string stored = "\"glass\"=dword:00000000\n\"fieldcolor\"=\"#1f4e8c\"\n";
  // 22 bytes, so the last case starts at 1048576 - 22 = 1048554 bytes and the save lands exactly
  // on the limit.
  const std::string snow_line = "\"snow\"=dword:00000001\n";  // what saving snow adds
  Settings before;
  insert_setting(before, "glass", SettingValue::Boolean(false));
  insert_setting(before, "fieldcolor", SettingValue::Color({0x1f, 0x4e, 0x8c}));
  Settings with_snow = before;
  insert_setting(with_snow, "snow", SettingValue::Boolean(true));
  // Only glass changes, from 0 to 1, which adds a value to neither the file nor the table's
  // section.
  Settings with_glass = before;
  insert_setting(with_glass, "glass", SettingValue::Boolean(true));

  struct Case {
    std::string what;
    std::size_t size;  // of the file before the save
    std::string face;  // whose settings are saved
    Settings saved;
    std::optional<Win32Error> error;  // none: the save is written
    Settings loaded;                  // the built-in face's settings afterwards
  };
  // At limit - 1 bytes an added value or a new section for another face would pass the limit,
  // while changing a value in place need not grow the file.
  const Case cases[] = {
      {"a value added past the limit", limit - 1, "Frostvale", with_snow, ERROR_FILE_TOO_LARGE, before},
      {"a key added past the limit", limit - 1, "Snowfield", with_snow, ERROR_FILE_TOO_LARGE, before},
      {"a value changed in place", limit - 1, "Frostvale", with_glass, std::nullopt, with_glass},
      {"a value added up to the limit", limit - snow_line.size(), "Frostvale", with_snow, std::nullopt, with_snow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ScopedHive hive;
    // A file of exactly c.size bytes that holds the stored lines.
    const std::string text = quillmere_testing::settings_file_of_size(c.size, stored);
    write_file(hive.file(), text);
    const auto saved = save_settings(c.face, table, c.saved);
    // A refused save leaves the file's bytes as they were and no ".new" file.
    if (c.error) {
      EXPECT_EQ(saved, std::unexpected(*c.error));
      EXPECT_TRUE(read_file(hive.file()) == text) << "the file was changed";
      EXPECT_FALSE(std::filesystem::exists(hive.file().string() + ".new"));
    } else {
      EXPECT_TRUE(saved) << saved.error();
      // A save that is written stays at or under 1048576 bytes.
      EXPECT_LE(std::filesystem::file_size(hive.file()), limit);
    }
    // The next run reads the file, and finds nothing to warn about.
    const quillmere_core::log::LogCapture capture;
    // After a refused save the built-in face still reads `before`; after a written one, the saved
    // settings; in both cases without any warning.
    EXPECT_EQ(load_settings("Frostvale", table), c.loaded);
    EXPECT_THAT(capture.lines(), ElementsAre());
  }
}

// Links named as the save's new file and lock file are left in the hive's folder before the save,
// each pointing outside it.
TEST(SettingsStoreFile, ASaveNeverWritesThroughALinkLeftAtTheNewFileOrTheLock) {
  struct Case {
    std::string name;
    std::string link;  // the name in the hive's folder
    bool target_exists;
  };
  const Case cases[] = {
      {"the new file, to a file elsewhere", "user.reg.new", true},
      {"the new file, to a missing file", "user.reg.new", false},
      {"the lock, to a file elsewhere", "user.reg.lock", true},
      {"the lock, to a missing file", "user.reg.lock", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScopedHive hive;
    const std::filesystem::path folder = hive.file().parent_path();
    // The target lies outside the hive's folder, so anything written through a link would show up
    // there.
    const std::filesystem::path elsewhere = folder.parent_path() / "elsewhere" / "notes.txt";
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(elsewhere.parent_path());
    if (c.target_exists) write_file(elsewhere, "a file of its own\n");
    std::filesystem::create_symlink(elsewhere, folder / c.link);

    Settings settings;
    insert_setting(settings, "glass", SettingValue::Boolean(true));
    // The save must succeed with the link in place.
    ASSERT_TRUE(save_settings("Frostvale", table, settings));
    EXPECT_EQ(load_settings("Frostvale", table), settings);

    // The hive is a regular file, not the link renamed into place.
    EXPECT_EQ(std::filesystem::symlink_status(hive.file()).type(), std::filesystem::file_type::regular);
    // Exactly owner read and write, 0600, whatever the link's target had.
    EXPECT_EQ(std::filesystem::status(hive.file()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // A target that existed keeps its text; a missing one is not created.
    if (c.target_exists) {
      EXPECT_EQ(read_file(elsewhere), "a file of its own\n");
    } else {
      EXPECT_FALSE(std::filesystem::exists(elsewhere));
    }
    // No link or file under the new file's name remains after the save.
    EXPECT_FALSE(std::filesystem::exists(folder / "user.reg.new"));
  }
}

// Records a variable's value when made and puts it back, or removes the variable if it was unset,
// when destroyed, so a test's changes do not outlive it.
class EnvironmentVariable {
 public:
  // name_ is kept as a pointer, so the text it points to must outlive the object; the tests pass
  // literals.
  explicit EnvironmentVariable(const char* name) : name_(name) {
    // getenv gives null for an unset variable, which leaves previous_ empty.
    if (const char* value = ::getenv(name)) previous_ = value;
  }
  ~EnvironmentVariable() {
    if (previous_) {
      ::setenv(name_, previous_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  void set(const std::string& value) { ::setenv(name_, value.c_str(), 1); }
  void unset() { ::unsetenv(name_); }

 private:
  const char* name_;
  // Empty when the variable was unset at construction.
  std::optional<std::string> previous_;
};

TEST(SettingsStoreFile, TheFileIsInTheConfigFolder) {
  const ScopedHive scratch;  // a folder to play HOME in
  // The home folder lies two levels above the hive's file, beside its folder.
  const std::filesystem::path home = scratch.file().parent_path().parent_path() / "home";
  EnvironmentVariable config("XDG_CONFIG_HOME");
  EnvironmentVariable home_variable("HOME");
  // HOME points into the scratch folder, so the fallback path resolves there.
  home_variable.set(home.string());
  Settings settings;
  insert_setting(settings, "glass", SettingValue::Boolean(true));

  struct Case {
    std::optional<std::string> config_home;
    std::filesystem::path file;
  };
  // An absolute XDG_CONFIG_HOME is used; an unset or relative one falls back to $HOME/.config.
  const std::vector<Case> cases = {
      {home.string() + "/cfg", home / "cfg" / "quillmere" / "user.reg"},
      {std::nullopt, home / ".config" / "quillmere" / "user.reg"},
      {"relative/folder", home / ".config" / "quillmere" / "user.reg"},  // not to be used
  };
  for (const Case& c : cases) {
    // Removing the home folder each round shows that the save creates the folders itself and that
    // each case's file is not left over from the one before.
    std::filesystem::remove_all(home);
    if (c.config_home) {
      config.set(*c.config_home);
    } else {
      config.unset();
    }
    ASSERT_TRUE(save_settings("Frostvale", table, settings));
    EXPECT_TRUE(std::filesystem::exists(c.file)) << c.file;
    EXPECT_EQ(load_settings("Frostvale", table), settings);
  }
}

TEST(SettingsStoreFile, AConfigFolderBehindALinkThatLeadsNowhereIsAPathThatCannotBeFound) {
  const ScopedHive scratch;  // a folder for the links
  const std::filesystem::path place = scratch.file().parent_path().parent_path();
  // `nowhere` is never created, so each link leads nowhere.
  const std::filesystem::path nowhere = place / "removed";
  EnvironmentVariable config("XDG_CONFIG_HOME");
  Settings settings;
  insert_setting(settings, "glass", SettingValue::Boolean(true));
  struct Case {
    std::string what;
    std::filesystem::path link;  // made to lead to `nowhere`
    std::filesystem::path config_home;
  };
  // In the first case the config folder itself is the link; in the second the config folder is
  // real and the settings folder inside it is the link.
  const Case cases[] = {
      {"the config folder", place / "config-link", place / "config-link"},
      {"the settings folder in it", place / "config" / "quillmere", place / "config"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::create_directories(c.link.parent_path());
    // A symbolic link may be made to a path that does not exist.
    std::filesystem::create_symlink(nowhere, c.link);
    config.set(c.config_home.string());
    // The save fails with ERROR_PATH_NOT_FOUND rather than creating folders at the link's target.
    EXPECT_EQ(save_settings("Frostvale", table, settings), std::unexpected(Win32Error{ERROR_PATH_NOT_FOUND}));
    EXPECT_FALSE(std::filesystem::exists(nowhere)) << "made through the link";
    EXPECT_EQ(std::filesystem::symlink_status(c.link).type(), std::filesystem::file_type::symlink);
    const quillmere_core::log::LogCapture capture;
    // A load through the same link finds no values and logs nothing: a path that cannot be found
    // is not warned about.
    EXPECT_EQ(load_settings("Frostvale", table), Settings{});
    EXPECT_THAT(capture.lines(), ElementsAre());
  }
}

// Another process that holds the exclusive lock of the hive's lock file, as
// `flock -x user.reg.lock sleep 60` does in the settings folder, until
// `release` or the object's end.
class LockHeldElsewhere {
 public:
  // folder_ is declared before holder_, so it exists when holder_'s initializer asks for its path;
  // the shell opens the lock file for appending on descriptor 9, creating it if needed, takes the
  // exclusive lock on it, and keeps descriptor 9, and so the lock, through the exec into sleep.
  explicit LockHeldElsewhere(const std::filesystem::path& lock_file)
      : lock_file_(lock_file),
        holder_(quillmere_testing::ProgramRun::start(
            "/bin/sh", {"-c", "exec 9>>\"$1\" && flock -x 9 && exec sleep 60", "sh", lock_file.string()},
            folder_.path(), {})) {}

  // Whether the lock is held by now: this process cannot take it.
  bool held() const {
    // The file does not exist until the holder's shell has opened it, which counts as not held.
    const int fd = ::open(lock_file_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // Non-blocking: success means nobody held it, and closing the descriptor lets it go again.
    const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    // errno is saved before close, which may change it.
    const int error = errno;
    ::close(fd);
    // Any error other than EWOULDBLOCK counts as not held.
    return !taken && error == EWOULDBLOCK;
  }
  // Ends the holder (by its process id), and with it the lock.
  void release() { holder_.reset(); }

 private:
  std::filesystem::path lock_file_;
  quillmere_testing::TemporaryFolder folder_;  // the holder's output
  // Emptied by release; the object's end does the same otherwise.
  std::optional<quillmere_testing::ProgramRun> holder_;
};

// A save on a thread of its own, with the processor time that thread used.
struct TimedSave {
  // What the save returned.
  std::expected<void, Win32Error> result;
  // Processor time of the saving thread alone.
  std::chrono::nanoseconds processor_time;
  // Elapsed time of the same save, to compare the processor time against.
  std::chrono::nanoseconds wall_time;
};

std::future<TimedSave> start_save(const Settings& settings) {
  // The settings are captured by copy, so the thread does not depend on the caller's object.
  return std::async(std::launch::async, [settings] {
    // CLOCK_THREAD_CPUTIME_ID counts only this thread's processor time, so a save that kept
    // retrying the lock would show almost its whole wall time here.
    const auto thread_time = [] {
      timespec now{};
      ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
      return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
    };
    const auto started = std::chrono::steady_clock::now();
    const auto processor_before = thread_time();
    auto result = save_settings("Frostvale", table, settings);
    return TimedSave{std::move(result), thread_time() - processor_before, std::chrono::steady_clock::now() - started};
  });
}

// Generous: the save waits a few seconds for a lock before it gives up.
constexpr auto save_limit = std::chrono::seconds(60);

TEST(SettingsStoreFile, ALockThatAnotherProcessKeepsFailsTheSaveAfterAWaitAndTheFileIsKept) {
  const ScopedHive hive;
  const std::string text = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quillmere\\Frostvale]\n\"glass\"=dword:0\n";
  write_file(hive.file(), text);
  LockHeldElsewhere lock(hive.file().parent_path() / "user.reg.lock");
  // The save starts only once the holder really has the lock; otherwise the save could take it
  // first.
  ASSERT_TRUE(quillmere_testing::eventually([&] { return lock.held(); }, save_limit));
  Settings settings;
  insert_setting(settings, "glass", SettingValue::Boolean(true));
  auto save = start_save(settings);
  // The wait is bounded by save_limit, so a save that never gives up fails the test instead of
  // hanging it.
  const bool ended = save.wait_for(save_limit) == std::future_status::ready;
  lock.release();  // a save that still waits goes on now, so that the test ends either way
  ASSERT_TRUE(ended) << "the save still waits for the lock";
  const TimedSave saved = save.get();
  // A lock still held after the wait fails the save with ERROR_LOCK_VIOLATION.
  EXPECT_EQ(saved.result, std::unexpected(Win32Error{ERROR_LOCK_VIOLATION}));
  EXPECT_TRUE(read_file(hive.file()) == text) << "the file was changed";
  EXPECT_FALSE(std::filesystem::exists(hive.file().string() + ".new"));
  // The wait sleeps: asking for the lock again and again would take the
  // processor for all of it.
  EXPECT_LT(saved.processor_time, saved.wall_time / 4)
      << "the wait used the processor for " << saved.processor_time.count() << " ns of " << saved.wall_time.count();
}

TEST(SettingsStoreFile, ALockLetGoWhileTheSaveWaitsLetsTheSaveGoOn) {
  const ScopedHive hive;
  // A minimal file that parses, so the save has something to write to.
  write_file(hive.file(), "REGEDIT4\n");
  LockHeldElsewhere lock(hive.file().parent_path() / "user.reg.lock");
  ASSERT_TRUE(quillmere_testing::eventually([&] { return lock.held(); }, save_limit));
  Settings settings;
  insert_setting(settings, "glass", SettingValue::Boolean(true));
  auto save = start_save(settings);
  // Well within the wait: the save cannot have ended, since the lock is held.
  ASSERT_EQ(save.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
  lock.release();
  // After the release the save has to end well within save_limit.
  ASSERT_EQ(save.wait_for(save_limit), std::future_status::ready) << "the save still waits for the lock";
  const TimedSave saved = save.get();
  EXPECT_TRUE(saved.result) << saved.result.error();
  // The save that waited wrote its value, and it loads back.
  EXPECT_EQ(load_settings("Frostvale", table), settings);
}

// Saves its own setting `rounds` times, and after each save finds its value
// loaded back; gives 0 when it always did.
int save_again_and_again(const std::string& name, int rounds, int start_fd) {
  // The table declares only this process's own setting, so its saves cannot touch the other
  // process's value; the range 0 to 1000 covers rounds 0 to 199.
  const std::vector<SettingDef> own_table = {{{SettingKind::Number{0, 0, 1000}}, name, name}};
  char go = 0;
  // Blocks until the parent writes; each child takes one of the two bytes, and a closed pipe
  // returns 2.
  if (::read(start_fd, &go, 1) != 1) return 2;
  for (int round = 0; round < rounds; ++round) {
    Settings settings;
    insert_setting(settings, name, SettingValue::Number(round));
    // Exit codes 3 and 4 tell from the status which step failed.
    if (!save_settings("Frostvale", own_table, settings)) return 3;
    // Loading right after each save catches a save by the other process that dropped this one's
    // value.
    if (load_settings("Frostvale", own_table) != settings) return 4;
  }
  return 0;
}

TEST(SettingsStoreFile, TwoProcessesSavingDifferentSettingsBothKeepTheirValues) {
  const ScopedHive hive;
  constexpr int rounds = 200;
  int start[2];
  // Both children inherit the pipe's read end and wait on it for the start.
  ASSERT_EQ(::pipe(start), 0);
  std::vector<pid_t> children;
  for (const char* name : {"alpha", "beta"}) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child ends with _exit and the function's result, so it runs none of the test's code
    // after the fork.
    if (child == 0) ::_exit(save_again_and_again(name, rounds, start[0]));
    children.push_back(child);
  }
  // Both start at once.
  ASSERT_EQ(::write(start[1], "gg", 2), 2);
  ::close(start[0]);
  ::close(start[1]);
  // Every child is waited for, so none outlives the test.
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "exit status " << status;
  }
  // Both names are declared, so one load reads both processes' values.
  const std::vector<SettingDef> both = {{{SettingKind::Number{0, 0, 1000}}, "alpha", "alpha"},
                                        {{SettingKind::Number{0, 0, 1000}}, "beta", "beta"}};
  Settings expected;
  // Each process's last save wrote rounds - 1 = 199.
  insert_setting(expected, "alpha", SettingValue::Number(rounds - 1));
  insert_setting(expected, "beta", SettingValue::Number(rounds - 1));
  EXPECT_EQ(load_settings("Frostvale", both), expected);
}

}  // namespace
