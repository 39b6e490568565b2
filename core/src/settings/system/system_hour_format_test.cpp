#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/src/log/log.hpp"
#include "core/src/log/testing/log_line.hpp"
#include "core/src/settings/system/system_hour_format.hpp"

namespace {

using namespace quillmere_core::settings;
namespace log = quillmere_core::log;
using ::testing::ElementsAre;

// The one line the lookup logs: what it found.
::testing::Matcher<const log::CapturedLine&> said(const std::string& message) {
  return log::test_support::log_line(log::Level::Info, "quillmere_core::settings::system", message);
}

// A query that answers with the given picture, as the system call would.
TimePictureQuery answering(std::u16string picture) {
  return [picture](char16_t* buffer, int size) {
    if (static_cast<int>(picture.size()) + 1 > size) return 0;
    std::copy(picture.begin(), picture.end(), buffer);
    buffer[picture.size()] = u'\0';
    return static_cast<int>(picture.size()) + 1;
  };
}

TEST(SystemHourFormat, LooksForTheAmPmLetterInThePicture) {
  struct Case {
    std::u16string picture;
    HourFormat format;
  };
  const Case cases[] = {
      {u"h:mm:ss tt", HourFormat::Hours12},
      {u"tt h:mm:ss", HourFormat::Hours12},
      {u"HH:mm:ss", HourFormat::Hours24},
      {u"H.mm", HourFormat::Hours24},
      {u"", HourFormat::Hours24},
      // Only a lower-case t counts; the hour letters are not looked at.
      {u"hh:mm:ss TT", HourFormat::Hours24},
      {u"hh:mm", HourFormat::Hours24},
      {u"HH:mm t", HourFormat::Hours12},
      // Unpaired surrogates decode to U+FFFD and never read as a t.
      {std::u16string(u"HH:mm ") + char16_t(0xd800) + u"t", HourFormat::Hours12},
      {std::u16string(u"HH:mm ") + char16_t(0xdc74), HourFormat::Hours24},
      {std::u16string(u"HH ") + char16_t(0xd83d) + char16_t(0xdd50), HourFormat::Hours24},
  };
  for (const auto& c : cases) {
    log::LogCapture capture;
    EXPECT_EQ(system_hour_format(answering(c.picture)), c.format);
    EXPECT_THAT(capture.lines(), ElementsAre(said(c.format == HourFormat::Hours12 ? "System time format: 12 hours"
                                                                                  : "System time format: 24 hours")));
  }
}

TEST(SystemHourFormat, AFailingQueryGivesTwentyFourHours) {
  for (const int result : {0, -1, -1000}) {
    log::LogCapture capture;
    const auto failing = [result](char16_t* buffer, int) {
      buffer[0] = u't';  // garbage the failure must not let through
      return result;
    };
    EXPECT_EQ(system_hour_format(failing), HourFormat::Hours24);
    EXPECT_THAT(capture.lines(), ElementsAre(said("System time format: 24 hours")));
  }
}

TEST(SystemHourFormat, AsksWithAnEightyUnitBufferAndBelievesNoMore) {
  int asked_size = 0;
  EXPECT_EQ(system_hour_format([&](char16_t* buffer, int size) {
              asked_size = size;
              std::fill(buffer, buffer + size, u'H');
              buffer[size - 1] = u't';  // beyond the claimed length after clamping
              return 1'000'000;
            }),
            HourFormat::Hours24);
  EXPECT_EQ(asked_size, 80);
}

TEST(SystemHourFormat, TheRealSystemNeverSaysAuto) { EXPECT_NE(system_hour_format(), HourFormat::Auto); }

// The whole road through the platform layer: the C locale's time picture has no AM/PM field.
TEST(SystemHourFormat, TheCLocaleKeepsTwentyFourHours) {
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
  for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) {
    const char* value = ::getenv(name);
    saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    ::unsetenv(name);
  }
  ::setenv("LC_TIME", "C", 1);
  log::LogCapture capture;
  EXPECT_EQ(system_hour_format(), HourFormat::Hours24);
  EXPECT_THAT(capture.lines(), ElementsAre(said("System time format: 24 hours")));
  for (const auto& [name, value] : saved) {
    if (value)
      ::setenv(name.c_str(), value->c_str(), 1);
    else
      ::unsetenv(name.c_str());
  }
}

}  // namespace
