#include <gtest/gtest.h>

#include "platform/win32/posix_time_picture.hpp"

namespace {

using quillmere_platform::win32::windows_time_picture;

TEST(WindowsTimePicture, SaysWhatThePosixFormatSays) {
  struct Case {
    std::string_view format;
    std::u16string_view picture;
  };
  const Case cases[] = {
      {"%H:%M:%S", u"HH:mm:ss"},
      {"%T", u"HH:mm:ss"},
      {"%R", u"HH:mm"},
      {"%k:%M:%S", u"H:mm:ss"},
      {"%H.%M.%S", u"HH.mm.ss"},
      {"%OH:%OM:%OS", u"HH:mm:ss"},
      {"%r", u"hh:mm:ss tt"},
      {"%I:%M:%S %p", u"hh:mm:ss tt"},
      {"%l:%M:%S %p", u"h:mm:ss tt"},
      {"%I:%M:%S %p %Z", u"hh:mm:ss tt "},
      {"%p %I:%M:%S %Z", u"tt hh:mm:ss "},
      {"%OI:%OM:%OS %p", u"hh:mm:ss tt"},
      // A 12-hour field without a marker still gives one; a marker makes the hours 12-hour.
      {"%I:%M", u"hh:mm tt"},
      {"%H:%M %p", u"hh:mm tt"},
      {"%-l:%M %P", u"h:mm tt"},
      // Literal letters are left out, other literal text stays.
      {"kl. %H.%M %z", u". HH.mm "},
      {"%H\xe6\x99\x82%M\xe5\x88\x86", u"HH\u6642mm\u5206"},
      {"at %H:%M", u" HH:mm"},
      {"100%% %H", u"100% HH"},
      // Broken formats and bytes cannot break the picture.
      {"", u""},
      {"%", u""},
      {"%H:%", u"HH:"},
      {"%E", u""},
      {"%Q%H", u"HH"},
      {"\xff%H", u"\ufffdHH"},
      {"\xe6\x99", u"\ufffd\ufffd"},
      {"\xf0\x9f\x95\x90%H", u"\U0001F550HH"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(windows_time_picture(c.format), c.picture) << c.format;
  }
}

}  // namespace
