#pragma once
#include <string>
#include <string_view>

namespace quillmere_platform::win32 {

// The Windows time picture that says what a POSIX time format (nl_langinfo's
// T_FMT, such as "%I:%M:%S %p") says: hours H/HH or h/hh, minutes mm, seconds ss,
// the AM/PM marker tt. A format with a 12-hour field (%I, %l, %r) or an AM/PM
// field (%p, %P) gives 12-hour fields and a "tt" (added at the end when the
// format has none); otherwise the hours are H. Literal letters and fields a
// picture has no place for (time zones and the like) are left out; other
// literal characters are kept.
std::u16string windows_time_picture(std::string_view posix_format);

}  // namespace quillmere_platform::win32
