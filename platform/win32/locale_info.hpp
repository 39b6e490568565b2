#pragma once
// Our stand-in for the Win32 locale query GetLocaleInfoEx on the user's default
// locale. A Windows build implements it with the real call; elsewhere it answers
// from the POSIX locale of the process's environment.

#include <cstdint>

namespace quillmere_platform::win32 {

enum class LocaleInfo : std::uint32_t {
  TimeFormat = 0x1003,  // LOCALE_STIMEFORMAT: the time picture, such as "h:mm:ss tt" or "HH:mm:ss"
};

// GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, type, buffer, size): writes the
// information with a terminating NUL into `buffer` of `size` UTF-16 units and
// returns the number of units written, NUL included; 0 on failure (also when the
// buffer is too small or absent).
int get_user_locale_info(LocaleInfo type, char16_t* buffer, int size);

}  // namespace quillmere_platform::win32
