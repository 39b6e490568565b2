#include "core/src/settings/system/system_hour_format.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "core/src/log/log.hpp"
#include "platform/win32/locale_info.hpp"

namespace quillmere_core::settings {

namespace {

constexpr std::string_view log_target = "quillmere_core::settings::system";
constexpr int buffer_size = 80;

// Whether the UTF-16 picture holds a lower-case "t". Looking at the code units
// alone is enough: no surrogate, paired or not, is ever the unit of "t".
bool has_am_pm_marker(std::u16string_view units) { return units.find(u't') != std::u16string_view::npos; }

}  // namespace

HourFormat system_hour_format(const TimePictureQuery& query) {
  std::array<char16_t, buffer_size> buffer{};
  const int written = query(buffer.data(), buffer_size);
  HourFormat format = HourFormat::Hours24;
  if (written > 0) {
    // The count includes the NUL; a count beyond the buffer is not believed.
    const auto length = static_cast<std::size_t>(std::min(written, buffer_size) - 1);
    if (has_am_pm_marker(std::u16string_view(buffer.data(), length))) format = HourFormat::Hours12;
  }
  log::info(log_target, "System time format: {} hours", format == HourFormat::Hours12 ? "12" : "24");
  return format;
}

HourFormat system_hour_format() {
  return system_hour_format([](char16_t* buffer, int size) {
    return quillmere_platform::win32::get_user_locale_info(quillmere_platform::win32::LocaleInfo::TimeFormat, buffer,
                                                           size);
  });
}

}  // namespace quillmere_core::settings
