/*
 * Picks the run mode from the first command-line argument and reads the preview's window handle.
 * pick_mode tries the two-byte keys first and only then asks whether the argument names a face
 * file, so a key wins over a file of the same name. parse_preview_handle checks each digit for
 * overflow and does not rely on a library conversion.
 */
#include "windows/src/main/command_line.hpp"

#include <filesystem>
#include <limits>
#include <system_error>

#include "core/src/text/white_space.hpp"

namespace quillmere_windows {

namespace {

// The first argument's key, lower-cased, when it is one of 2 bytes. Only ASCII
// letters are lowered: no other character lowers to one of the keys' letters.
std::optional<std::string> command_key(std::string_view argument) {
  // With no colon, find gives npos and substr keeps the whole argument. For example, "/C:4321"
  // gives "/C", while ":/c" gives an empty key.
  const std::string_view key = argument.substr(0, argument.find(':'));
  if (key.size() != 2) return std::nullopt;
  std::string lowered(key);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered;
}

bool names_face_file(const std::string& argument) {
  if (argument.size() >= 4 && (argument.ends_with(".svg") || argument.ends_with(".swf"))) return true;
  std::error_code error;
  // The error_code overload makes a failed check count as not existing, where the plain overload
  // would throw.
  return std::filesystem::exists(argument, error);
}

}  // namespace

Mode pick_mode(std::span<const std::string> arguments) {
  if (arguments.size() < 2) return Mode::FullScreen;
  const std::string& first = arguments[1];
  if (const auto key = command_key(first)) {
    if (*key == "/s" || *key == "-s") return Mode::FullScreen;
    if (*key == "/c" || *key == "-c") return Mode::Dialog;
    if (*key == "/p" || *key == "-p") return Mode::Preview;
  }
  return names_face_file(first) ? Mode::FaceFile : Mode::FullScreen;
}

std::optional<std::uint64_t> parse_preview_handle(std::string_view text) {
  std::string_view digits = quillmere_core::text::trim_white_space(text);
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // This is the overflow check, made before multiplying. With value 1844674407370955161, a digit
    // 6 gives (max-6)/10 = 1844674407370955160, which is smaller than value, so the result is
    // none. A digit 5 passes and gives max exactly.
    if (value > (max - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace quillmere_windows
