#pragma once
#include <functional>

#include "core/src/settings/hour_format.hpp"

namespace quillmere_core::settings {

// The user's hour convention: Hours12 when the locale's time picture (Windows
// form, such as "h:mm:ss tt") holds the AM/PM letter "t", else Hours24 (also when
// the system cannot say). Logs "System time format: 12 hours" or "... 24 hours".
HourFormat system_hour_format();

// The query behind it, replaceable for tests: fills the buffer of `size` UTF-16
// units with the picture and its terminating NUL and returns the count written
// with the NUL, or 0 (or less) on failure.
using TimePictureQuery = std::function<int(char16_t* buffer, int size)>;
HourFormat system_hour_format(const TimePictureQuery& query);

}  // namespace quillmere_core::settings
