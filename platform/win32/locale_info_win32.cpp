#include "platform/win32/locale_info.hpp"

#include "platform/win32/registry_api.hpp"

namespace quillmere_platform::win32 {

int get_user_locale_info(LocaleInfo type, char16_t* buffer, int size) {
  // WCHAR is wchar_t here, 16 bits wide like char16_t.
  return ::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, static_cast<LCTYPE>(type), reinterpret_cast<LPWSTR>(buffer), size);
}

}  // namespace quillmere_platform::win32
