// Runs the formula tables (testdata/*.table beside the code they test) through
// the formula-eval driver and compares every answer line.
//
// A table holds cases of two lines: "> " followed by the formula (a lone ">"
// is the empty formula), then the exact line the driver must write. Lines
// starting with "#" and blank lines between cases are ignored.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One case of a table: the formula, the exact answer line expected for it, and the file line of
// its "> " line, so that a failure points back into the table.
struct Case {
  int line;
  std::string formula;
  std::string expected;
};

// Reads every case of a table and reports a malformed line as a non-fatal failure, then moves on,
// so one bad line does not hide the rest. Blank and "#" lines are skipped only where a formula
// line is expected. The line after a formula is always taken verbatim as its answer, even when it
// is empty or starts with "#".
std::vector<Case> read_table(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "cannot read " << path;
  std::vector<Case> cases;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    if (line != ">" && line.rfind("> ", 0) != 0) {
      ADD_FAILURE() << path << ":" << number << ": expected a \"> formula\" line, got: " << line;
      continue;
    }
    // A lone ">" gives the empty formula, and "> 1+2" gives "1+2", the text after the
    // two-character prefix.
    Case c{number, line.size() > 2 ? line.substr(2) : std::string(), {}};
    // A formula on the last line of the file has no answer line, so reading stops there.
    if (!std::getline(in, c.expected)) {
      ADD_FAILURE() << path << ":" << number << ": formula without an expected line";
      break;
    }
    // This counts the answer line too, so that `number` stays equal to the file line of the next
    // formula.
    ++number;
    cases.push_back(std::move(c));
  }
  return cases;
}

// Writes all formulas, one per line, to a temporary file and feeds it to a single run of the
// driver. It returns the driver's output split into lines. An empty formula still writes "\n", so
// the driver reads an empty line and answers it.
std::vector<std::string> run_driver(const std::vector<Case>& cases) {
  char input_path[] = "/tmp/formula-table-XXXXXX";
  const int fd = mkstemp(input_path);
  EXPECT_GE(fd, 0);
  {
    std::string input;
    for (const auto& c : cases) input += c.formula + "\n";
    EXPECT_EQ(write(fd, input.data(), input.size()), static_cast<ssize_t>(input.size()));
    close(fd);
  }
  // The driver path is single-quoted so that the shell keeps a path with spaces as one word.
  const std::string command = std::string("'") + FORMULA_EVAL_PATH + "' < " + input_path;
  FILE* pipe = popen(command.c_str(), "r");
  EXPECT_NE(pipe, nullptr);
  std::string output;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  // The output is read to its end before the exit status is checked. A non-zero exit, such as from
  // an over-long line, fails the test, but the lines already written are still compared below.
  EXPECT_EQ(pclose(pipe), 0) << "formula-eval did not exit with 0";
  unlink(input_path);
  std::vector<std::string> lines;
  std::istringstream stream(output);
  std::string line;
  while (std::getline(stream, line)) lines.push_back(line);
  return lines;
}

class FormulaTable : public testing::TestWithParam<const char*> {};

TEST_P(FormulaTable, DriverAnswersEveryFormulaAsExpected) {
  const std::string path = std::string(TALLYFORM_SOURCE_DIR) + "/" + GetParam();
  const auto cases = read_table(path);
  // A table that yields no cases fails here, so it cannot pass without comparing anything.
  ASSERT_FALSE(cases.empty());
  const auto answers = run_driver(cases);
  // Answers are matched to cases by position, so a count mismatch would misalign every comparison
  // after it; the test stops here instead.
  ASSERT_EQ(answers.size(), cases.size()) << "one answer line per formula";
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(answers[i], cases[i].expected) << GetParam() << ":" << cases[i].line << ": " << cases[i].formula;
  }
}

INSTANTIATE_TEST_SUITE_P(Tables, FormulaTable,
                         testing::Values("src/value/testdata/values.table", "src/token/testdata/tokenize.table",
                                         "src/tree/testdata/tree.table", "src/tree/testdata/eval.table",
                                         "src/function/builtin/testdata/builtins.table"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           // The test name is the file name without directories or extension:
                           // "src/tree/testdata/eval.table" gives "eval".
                           std::string name = info.param;
                           name = name.substr(name.rfind('/') + 1);
                           return name.substr(0, name.find('.'));
                         });

}  // namespace
