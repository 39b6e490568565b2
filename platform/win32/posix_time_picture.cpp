/*
 * Turns a POSIX time format into a Windows time picture in one left-to-right pass.
 * uses_twelve_hours first scans the whole format, so every hour field takes the same 12- or
 * 24-hour form wherever it stands. Each "%" conversion is then mapped to picture letters, and the
 * literal text between conversions is copied without its ASCII letters and converted from UTF-8 to
 * UTF-16. Both passes find conversion letters through conversion_at, so they agree on where each
 * one is.
 */
#include "platform/win32/posix_time_picture.hpp"

#include <cstdint>

namespace quillmere_platform::win32 {

namespace {

// Appends the UTF-8 text as UTF-16; a malformed byte becomes U+FFFD.
void append_utf16(std::u16string& out, std::string_view text) {
  // A bad byte moves the scan on by only one byte, so each byte of a cut-off sequence becomes its
  // own U+FFFD.
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<std::uint8_t>(text[i]);
    // Count 0 marks a byte that cannot start a sequence, such as a stray continuation byte; the
    // lead's payload bits are masked by the length it announces.
    std::size_t count = lead < 0x80             ? 1
                        : (lead & 0xe0) == 0xc0 ? 2
                        : (lead & 0xf0) == 0xe0 ? 3
                        : (lead & 0xf8) == 0xf0 ? 4
                                                : 0;
    char32_t value = count == 1 ? lead : count == 2 ? lead & 0x1f : count == 3 ? lead & 0x0f : lead & 0x07;
    bool valid = count != 0 && i + count <= text.size();
    for (std::size_t k = 1; valid && k < count; ++k) {
      const auto next = static_cast<std::uint8_t>(text[i + k]);
      valid = (next & 0xc0) == 0x80;
      value = (value << 6) | (next & 0x3f);
    }
    // Indexed by count: a sequence longer than its value needs (an overlong form) is refused, as
    // are surrogate code points and values above U+10FFFF.
    static constexpr char32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
    valid = valid && value >= minimum[count] && value <= 0x10ffff && !(value >= 0xd800 && value <= 0xdfff);
    if (!valid) {
      out += u'\xfffd';
      i += 1;
      continue;
    }
    // A supplementary code point becomes a surrogate pair: U+10000 minus 0x10000 is 0, giving
    // 0xD800 then 0xDC00.
    if (value >= 0x10000) {
      out += static_cast<char16_t>(0xd800 + ((value - 0x10000) >> 10));
      out += static_cast<char16_t>(0xdc00 + ((value - 0x10000) & 0x3ff));
    } else {
      out += static_cast<char16_t>(value);
    }
    i += count;
  }
}

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Skips the flags, width and E/O modifier that may stand between "%" and the
// conversion letter; returns the index of the letter (or the end).
std::size_t conversion_at(std::string_view format, std::size_t i) {
  // Flags and width digits come before the E/O modifier, so "%-l" and "%OH" both reach their
  // letter; a width cannot start with 0 because '0' is already taken as a flag.
  while (i < format.size() && (format[i] == '_' || format[i] == '-' || format[i] == '0' || format[i] == '^' ||
                               format[i] == '#' || (format[i] >= '1' && format[i] <= '9'))) {
    ++i;
  }
  if (i < format.size() && (format[i] == 'E' || format[i] == 'O')) ++i;
  return i;
}

bool uses_twelve_hours(std::string_view format) {
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    // Jumps to the conversion letter, so the letter itself is never taken for a new "%".
    i = conversion_at(format, i + 1);
    if (i >= format.size()) break;
    const char c = format[i];
    if (c == 'I' || c == 'l' || c == 'r' || c == 'p' || c == 'P') return true;
  }
  return false;
}

}  // namespace

std::u16string windows_time_picture(std::string_view format) {
  // Decided before the loop, so "%H:%M %p" gives "hh" even though %H comes before the marker.
  const bool twelve = uses_twelve_hours(format);
  const std::u16string long_hours = twelve ? u"hh" : u"HH";
  const std::u16string short_hours = twelve ? u"h" : u"H";
  std::u16string picture;
  bool has_marker = false;
  std::size_t literal_start = 0;
  // Copies format[literal_start, end) without ASCII letters, so words such as "at" vanish while
  // punctuation, spaces and non-ASCII text stay.
  auto flush_literal = [&](std::size_t end) {
    std::string kept;
    for (std::size_t k = literal_start; k < end; ++k) {
      if (!is_letter(format[k])) kept += format[k];
    }
    append_utf16(picture, kept);
  };
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    flush_literal(i);
    const std::size_t at = conversion_at(format, i + 1);
    // The literal text resumes after the conversion letter; clamped so a "%" at the end leaves
    // nothing to flush.
    literal_start = std::min(at + 1, format.size());
    if (at >= format.size()) break;
    switch (format[at]) {
      case 'H': picture += long_hours; break;
      case 'k': picture += short_hours; break;
      case 'I': picture += long_hours; break;
      case 'l': picture += short_hours; break;
      case 'M': picture += u"mm"; break;
      case 'S': picture += u"ss"; break;
      case 'p':
      case 'P':
        picture += u"tt";
        has_marker = true;
        break;
      case 'r':
        picture += u"hh:mm:ss tt";
        has_marker = true;
        break;
      // Uses the shared hour form, so %R in a 12-hour format also gives "hh".
      case 'R': picture += long_hours + u":mm"; break;
      case 'T': picture += long_hours + u":mm:ss"; break;
      case '%': picture += u'%'; break;
      case 'n': picture += u'\n'; break;
      case 't': picture += u'\t'; break;
      default: break;  // time zones, dates and the like have no place in a time picture
    }
    // Skips the modifier and letter just handled; the loop's ++i moves past them.
    i = at;
  }
  flush_literal(format.size());
  // A 12-hour format without %p, %P or %r, such as "%I:%M", would otherwise give a picture with no
  // AM/PM marker.
  if (twelve && !has_marker) picture += u" tt";
  return picture;
}

}  // namespace quillmere_platform::win32
