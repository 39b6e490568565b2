#pragma once
// For test drivers that read one request a line from standard input: lines
// read as std::getline reads them, but never longer than a bound, so that an
// input without a newline (/dev/zero, a huge file) ends the driver with a
// message instead of filling the memory. One thread; the stream is only read.

#include <cstddef>
#include <istream>
#include <string>

namespace quillmere_testing {

// 1 MiB: far beyond any formula or request a test writes, and small enough
// that a driver's memory stays small whatever it is given.
inline constexpr std::size_t max_line_bytes = std::size_t{1} << 20;

class LineReader {
 public:
  explicit LineReader(std::istream& in, std::size_t limit = max_line_bytes) : in_(in), limit_(limit) {}

  // Reads the next line into `line`, without its '\n' (a last line without one
  // counts too). False at the end of the input, and at a line of more than the
  // limit's bytes, of which no more than the limit and one byte is read; the
  // reader then stays at its end.
  bool next(std::string& line);

  // Whether reading ended at a line over the limit, and the message that says
  // which: "line 3 is longer than 1048576 bytes (1 MiB) ...".
  bool too_long() const { return too_long_; }
  std::string too_long_message() const;

 private:
  std::istream& in_;
  std::size_t limit_;
  std::size_t lines_ = 0;  // the lines begun, the one over the limit included
  bool ended_ = false;
  bool too_long_ = false;
};

}  // namespace quillmere_testing
