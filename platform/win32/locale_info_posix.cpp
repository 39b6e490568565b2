#include <langinfo.h>
#include <locale.h>

#include <string>

#include "platform/win32/locale_info.hpp"
#include "platform/win32/posix_time_picture.hpp"

namespace quillmere_platform::win32 {

int get_user_locale_info(LocaleInfo type, char16_t* buffer, int size) {
  if (type != LocaleInfo::TimeFormat || buffer == nullptr || size <= 0) return 0;
  // The user's default locale is the one the environment names (LC_ALL, LC_TIME, LANG).
  const locale_t locale = ::newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr)) return 0;
  const char* format = ::nl_langinfo_l(T_FMT, locale);
  const std::u16string picture = windows_time_picture(format != nullptr ? format : "");
  ::freelocale(locale);
  if (picture.size() + 1 > static_cast<std::size_t>(size)) return 0;  // the buffer is too small
  picture.copy(buffer, picture.size());
  buffer[picture.size()] = u'\0';
  return static_cast<int>(picture.size() + 1);
}

}  // namespace quillmere_platform::win32
