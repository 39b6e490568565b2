#include "testing/line_reader.hpp"

#include <gtest/gtest.h>

#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace quillmere_testing {
namespace {

TEST(LineReader, ReadsLinesAsGetlineDoesUpToTheLimit) {
  struct Case {
    std::string input;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", {}},
      {"ab\ncd\n", {"ab", "cd"}},
      {"ab\n\ncd", {"ab", "", "cd"}},  // an empty line kept, a last line without '\n'
      {"\n", {""}},
      {"a\r\n", {"a\r"}},            // as std::getline: a '\r' stays
      {"abcd\nx\n", {"abcd", "x"}},  // exactly the limit
      {"abcd", {"abcd"}},            // exactly the limit, at the end of the input
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.input));
    std::istringstream in(c.input);
    LineReader reader(in, 4);
    std::vector<std::string> lines;
    std::string line;
    while (reader.next(line)) lines.push_back(line);
    EXPECT_EQ(lines, c.lines);
    EXPECT_FALSE(reader.too_long());
    EXPECT_FALSE(reader.next(line)) << "stays at the end";
  }
}

TEST(LineReader, StopsAtALineOverTheLimitWithoutReadingItsRest) {
  std::istringstream in("ab\nabcde and more\nx\n");
  LineReader reader(in, 4);
  std::string line;
  ASSERT_TRUE(reader.next(line));
  EXPECT_EQ(line, "ab");
  EXPECT_FALSE(reader.next(line));
  EXPECT_TRUE(reader.too_long());
  EXPECT_EQ(line, "");
  EXPECT_EQ(reader.too_long_message(),
            "line 2 is longer than 4 bytes, the most a line may hold; the input after it is not read");
  // The limit and one byte were read to know the line is over it; not one more.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), " and more\nx\n");
  EXPECT_FALSE(reader.next(line)) << "stays at the end, not at the next line";
  EXPECT_TRUE(reader.too_long());
}

TEST(LineReader, TheMessageNamesTheDefaultLimitInMebibytes) {
  std::istringstream in(std::string(max_line_bytes + 1, 'x'));
  LineReader reader(in);
  std::string line;
  EXPECT_FALSE(reader.next(line));
  ASSERT_TRUE(reader.too_long());
  EXPECT_EQ(reader.too_long_message(),
            "line 1 is longer than 1048576 bytes (1 MiB), the most a line may hold; the input after it is not read");
}

}  // namespace
}  // namespace quillmere_testing
