/*
 * Tests the POSIX locale query with LC_ALL, LC_TIME and LANG cleared before each test and restored
 * after it, so each test sets LC_TIME alone and its answer does not depend on the environment the
 * tests run in.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <array>
#include <string>

#include "platform/win32/locale_info.hpp"

namespace {

using quillmere_platform::win32::get_user_locale_info;
using quillmere_platform::win32::LocaleInfo;

class UserLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    // LC_ALL would override LC_TIME, so it must be cleared as well; the values that were present
    // are kept for TearDown.
    for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) {
      if (const char* value = ::getenv(name)) saved_.emplace_back(name, value);
      ::unsetenv(name);
    }
  }
  void TearDown() override {
    // Everything is cleared first, so a variable that a test set and that was absent before does
    // not stay set.
    for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) ::unsetenv(name);
    for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
  }

 private:
  std::vector<std::pair<std::string, std::string>> saved_;
};

// In the C locale the time format is "%H:%M:%S", which the test expects as "HH:mm:ss": 8 units
// plus the NUL makes 9.
TEST_F(UserLocale, TheCLocaleHasATwentyFourHourPicture) {
  ::setenv("LC_TIME", "C", 1);
  std::array<char16_t, 80> buffer{};
  ASSERT_EQ(get_user_locale_info(LocaleInfo::TimeFormat, buffer.data(), 80), 9);
  EXPECT_EQ(std::u16string(buffer.data()), u"HH:mm:ss");
}

TEST_F(UserLocale, FailsLikeTheSystemCall) {
  std::array<char16_t, 80> buffer{};
  ::setenv("LC_TIME", "C", 1);
  // The 8 characters would fit in a buffer of 8, but the NUL would not, so the call fails instead
  // of writing an unterminated string.
  EXPECT_EQ(get_user_locale_info(LocaleInfo::TimeFormat, buffer.data(), 8), 0) << "the NUL does not fit";
  EXPECT_EQ(get_user_locale_info(LocaleInfo::TimeFormat, nullptr, 80), 0);
  EXPECT_EQ(get_user_locale_info(LocaleInfo::TimeFormat, buffer.data(), 0), 0);
  EXPECT_EQ(get_user_locale_info(LocaleInfo::TimeFormat, buffer.data(), -1), 0);
  // A locale the system does not have.
  ::setenv("LC_TIME", "xx_NOWHERE.UTF-8", 1);
  // newlocale fails for a name the system has no locale for, and the call then answers 0, with
  // nothing written.
  EXPECT_EQ(get_user_locale_info(LocaleInfo::TimeFormat, buffer.data(), 80), 0);
}

}  // namespace
