/*
 * Reads a line byte by byte from the stream buffer, stopping at '\n', at the end of input, or at a
 * byte beyond the limit; after the last two, next returns only false.
 */
#include "testing/line_reader.hpp"

#include <string>

namespace quillmere_testing {
namespace {

constexpr std::size_t mebibyte = std::size_t{1} << 20;

}  // namespace

bool LineReader::next(std::string& line) {
  line.clear();
  if (ended_) return false;
  // Straight from the stream's buffer: one byte at a time through the stream
  // would build a sentry for each.
  std::streambuf* buffer = in_.rdbuf();
  using traits = std::streambuf::traits_type;
  bool begun = false;
  for (;;) {
    const traits::int_type c = buffer == nullptr ? traits::eof() : buffer->sbumpc();
    if (traits::eq_int_type(c, traits::eof())) {
      ended_ = true;
      in_.setstate(std::ios::eofbit);
      if (begun) ++lines_;
      return begun;
    }
    begun = true;
    if (c == '\n') break;
    // With limit 4, "abcd\n" meets '\n' at size 4 and succeeds, while "abcde" meets 'e' at size 4
    // and stops.
    if (line.size() == limit_) {
      ended_ = too_long_ = true;
      ++lines_;
      line.clear();
      return false;
    }
    line.push_back(traits::to_char_type(c));
  }
  ++lines_;
  return true;
}

std::string LineReader::too_long_message() const {
  std::string text = "line " + std::to_string(lines_) + " is longer than " + std::to_string(limit_) + " bytes";
  // Only whole mebibytes get the suffix: 1048576 adds "(1 MiB)", 4 adds nothing.
  if (limit_ >= mebibyte && limit_ % mebibyte == 0) text += " (" + std::to_string(limit_ / mebibyte) + " MiB)";
  return text + ", the most a line may hold; the input after it is not read";
}

}  // namespace quillmere_testing
