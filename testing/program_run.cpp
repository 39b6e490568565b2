/*
 * Starts a program with posix_spawn. Its environment is built from the test's own plus overrides,
 * its standard input comes from /dev/null, and its output and error go to files in its folder.
 * running reaps the child with a non-blocking waitpid and records its exit code, and wait polls
 * running through eventually. The destructor kills and reaps a run not yet seen to end.
 */
#include "testing/program_run.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "testing/eventually.hpp"

extern char** environ;

namespace quillmere_testing {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

ProgramRun ProgramRun::start(const fs::path& program, const std::vector<std::string>& arguments, const fs::path& folder,
                             const std::map<std::string, std::string>& environment) {
  std::map<std::string, std::string> variables;
  // Entries without '=' are dropped; for a repeated name the last entry wins.
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text(*entry);
    const auto equals = text.find('=');
    if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
  }
  for (const auto& [name, value] : environment) {
    if (value.empty()) {
      variables.erase(name);
    } else {
      variables[name] = value;
    }
  }
  std::vector<std::string> env_texts;
  for (const auto& [name, value] : variables) env_texts.push_back(name + "=" + value);
  std::vector<char*> envp;
  // These pointers point into env_texts, which must stay unchanged until posix_spawn is done.
  for (auto& text : env_texts) envp.push_back(text.data());
  envp.push_back(nullptr);

  std::vector<std::string> argv_texts{program.string()};
  argv_texts.insert(argv_texts.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& text : argv_texts) argv.push_back(text.data());
  argv.push_back(nullptr);

  const fs::path out = folder / "stdout.txt";
  const fs::path err = folder / "stderr.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The file actions run in order in the child: the output files open before the chdir, so a
  // relative folder is resolved from the test's working directory.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = 0;
  // posix_spawn returns its error number rather than setting errno, hence strerror(spawned).
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start " + program.string() + ": " + std::strerror(spawned));
  return ProgramRun(pid, out, err);
}

ProgramRun::ProgramRun(ProgramRun&& other) noexcept
    : pid_(other.pid_),
      ended_(other.ended_),
      exit_code_(other.exit_code_),
      out_(std::move(other.out_)),
      err_(std::move(other.err_)) {
  // A pid of 0 leaves the moved-from destructor nothing to kill.
  other.pid_ = 0;
}

ProgramRun::~ProgramRun() {
  if (pid_ > 0 && !ended_) {
    kill(pid_, SIGKILL);
    // Reaping after the kill leaves no zombie.
    waitpid(pid_, nullptr, 0);
  }
}

std::optional<int> ProgramRun::wait(std::chrono::seconds limit) {
  if (!eventually([this] { return !running(); }, limit)) return std::nullopt;
  return exit_code_;
}

bool ProgramRun::running() {
  if (ended_ || pid_ <= 0) return false;
  int status = 0;
  // Anything but the pid, including 0 while the child runs, counts as still running.
  if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
  ended_ = true;
  // A run ended by a signal leaves exit_code_ empty, so wait returns none.
  if (WIFEXITED(status)) exit_code_ = WEXITSTATUS(status);
  return false;
}

std::string ProgramRun::standard_output() const { return read_file(out_); }
std::string ProgramRun::standard_error() const { return read_file(err_); }

}  // namespace quillmere_testing
