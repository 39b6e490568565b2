// The store over the Linux hive file: what is kept byte for byte, what happens to
// a file that does not parse, where the file lives, and two processes saving at
// the same time.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/src/log/log.hpp"
#include "core/src/log/testing/log_line.hpp"
#include "platform/win32/registry_api.hpp"
#include "platform/win32/testing/scoped_hive.hpp"
#include "windows/src/main/settings_store/settings_store.hpp"

namespace {

using namespace quillmere_core::settings;
using namespace quillmere_windows::settings_store;
using quillmere_core::log::test_support::log_line;
using quillmere_platform::win32::testing::ScopedHive;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

const std::vector<SettingDef> table = {
    {{SettingKind::Color{{0, 0, 0}}}, "backgroundcolor", "Background"},
    {{SettingKind::Boolean{false}}, "glass", "Glass"},
    {{SettingKind::Color{{0x85, 0, 0}}}, "fieldcolor", "Field"},
    {{SettingKind::Boolean{true}}, "snow", "Snow"},
};

void write_file(const std::filesystem::path& path, std::string_view text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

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
  EXPECT_EQ(loaded.size(), 3u);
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
    EXPECT_EQ(load_settings("Frostvale", table), Settings{});
    EXPECT_THAT(capture.lines(),
                ElementsAre(log_line(quillmere_core::log::Level::Warn, "quillmere_platform::win32::registry",
                                     AllOf(HasSubstr(hive.file().string()), HasSubstr("line 4")))));
  }
  Settings settings;
  insert_setting(settings, "glass", SettingValue::Boolean(false));
  EXPECT_EQ(save_settings("Frostvale", table, settings), std::unexpected(Win32Error{ERROR_REGISTRY_CORRUPT}));
  EXPECT_EQ(read_file(hive.file()), text);
  EXPECT_FALSE(std::filesystem::exists(hive.file().string() + ".new"));
}

class EnvironmentVariable {
 public:
  explicit EnvironmentVariable(const char* name) : name_(name) {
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
  std::optional<std::string> previous_;
};

TEST(SettingsStoreFile, TheFileIsInTheConfigFolder) {
  const ScopedHive scratch;  // a folder to play HOME in
  const std::filesystem::path home = scratch.file().parent_path().parent_path() / "home";
  EnvironmentVariable config("XDG_CONFIG_HOME");
  EnvironmentVariable home_variable("HOME");
  home_variable.set(home.string());
  Settings settings;
  insert_setting(settings, "glass", SettingValue::Boolean(true));

  struct Case {
    std::optional<std::string> config_home;
    std::filesystem::path file;
  };
  const std::vector<Case> cases = {
      {home.string() + "/cfg", home / "cfg" / "quillmere" / "user.reg"},
      {std::nullopt, home / ".config" / "quillmere" / "user.reg"},
      {"relative/folder", home / ".config" / "quillmere" / "user.reg"},  // not to be used
  };
  for (const Case& c : cases) {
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

// Saves its own setting `rounds` times, and after each save finds its value
// loaded back; gives 0 when it always did.
int save_again_and_again(const std::string& name, int rounds, int start_fd) {
  const std::vector<SettingDef> own_table = {{{SettingKind::Number{0, 0, 1000}}, name, name}};
  char go = 0;
  if (::read(start_fd, &go, 1) != 1) return 2;
  for (int round = 0; round < rounds; ++round) {
    Settings settings;
    insert_setting(settings, name, SettingValue::Number(round));
    if (!save_settings("Frostvale", own_table, settings)) return 3;
    if (load_settings("Frostvale", own_table) != settings) return 4;
  }
  return 0;
}

TEST(SettingsStoreFile, TwoProcessesSavingDifferentSettingsBothKeepTheirValues) {
  const ScopedHive hive;
  constexpr int rounds = 200;
  int start[2];
  ASSERT_EQ(::pipe(start), 0);
  std::vector<pid_t> children;
  for (const char* name : {"alpha", "beta"}) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(save_again_and_again(name, rounds, start[0]));
    children.push_back(child);
  }
  // Both start at once.
  ASSERT_EQ(::write(start[1], "gg", 2), 2);
  ::close(start[0]);
  ::close(start[1]);
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "exit status " << status;
  }
  const std::vector<SettingDef> both = {{{SettingKind::Number{0, 0, 1000}}, "alpha", "alpha"},
                                        {{SettingKind::Number{0, 0, 1000}}, "beta", "beta"}};
  Settings expected;
  insert_setting(expected, "alpha", SettingValue::Number(rounds - 1));
  insert_setting(expected, "beta", SettingValue::Number(rounds - 1));
  EXPECT_EQ(load_settings("Frostvale", both), expected);
}

}  // namespace
