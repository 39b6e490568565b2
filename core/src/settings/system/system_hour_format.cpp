#include "core/src/settings/system/system_hour_format.hpp"

#include <algorithm>
#include <array>

#include "core/src/log/log.hpp"
#include "platform/win32/locale_info.hpp"

namespace quillmere_core::settings {

namespace {

constexpr std::string_view log_target = "quillmere_core::settings::system";
constexpr int buffer_size = 80;

// Whether the UTF-16 picture holds a lower-case "t" once decoded; an unpaired
// surrogate decodes to U+FFFD, which is no "t" either.
bool has_am_pm_marker(std::u16string_view units) {
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        if (unit >= 0xd800 && unit <= 0xdbff && i + 1 < units.size() && units[i + 1] >= 0xdc00 &&
            units[i + 1] <= 0xdfff) {
            ++i;  // a pair: a character outside the Basic Multilingual Plane
            continue;
        }
        if (unit == u't') return true;
    }
    return false;
}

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
        return quillmere_platform::win32::get_user_locale_info(quillmere_platform::win32::LocaleInfo::TimeFormat,
                                                               buffer, size);
    });
}

}  // namespace quillmere_core::settings
