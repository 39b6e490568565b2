/*
 * Finds this process's raster children through /proc, from each thread's list of children filtered
 * by the name in /proc/PID/comm, and reads their group, state and CPU time from the fields of
 * /proc/PID/stat. The busy, peak and drawing helpers all build on that listing. RasterChildrenPeak
 * samples the counts every 5 ms on its own thread and keeps the maxima until stop joins it.
 * FakeRasterChild spawns any command wired to a socket and an error pipe, and hands the program's
 * ends to a RasterChild.
 */
#include "core/src/svg/raster/testing/raster_children.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "core/src/svg/raster/raster_child.hpp"

// posix_spawnp below passes this process's environment on to the command.
extern char** environ;

namespace quillmere_core::svg::test_support {

namespace fs = std::filesystem;

// /proc/self/exe resolves to the running test binary, so the child is looked up in that binary's
// directory.
fs::path raster_child_program() { return fs::read_symlink("/proc/self/exe").parent_path() / raster_child_executable; }

std::vector<pid_t> raster_children(pid_t of) {
  std::vector<pid_t> found;
  std::error_code error;
  // A child appears only under the thread that started it, so every task of the process is walked.
  const fs::path tasks = of == 0 ? fs::path("/proc/self/task") : fs::path("/proc") / std::to_string(of) / "task";
  // The error_code overload makes a process that is gone yield no entries instead of throwing.
  for (const auto& task : fs::directory_iterator(tasks, error)) {
    std::ifstream children(task.path() / "children");
    for (pid_t pid = 0; children >> pid;) {
      std::ifstream name(fmt::format("/proc/{}/comm", pid));
      std::string comm;
      // The name the system keeps is cut to 15 bytes.
      if (std::getline(name, comm) && std::string(raster_child_executable).starts_with(comm)) found.push_back(pid);
    }
  }
  return found;
}

void end_raster_children() {
  for (pid_t pid : raster_children()) {
    ::kill(pid, SIGKILL);
    // Waits for its end without reaping it: the pool does, as it takes a child.
    siginfo_t info{};
    // The wait is retried only on EINTR; any other failure, such as ECHILD, ends it.
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {}
  }
}

FakeRasterChild::FakeRasterChild(std::vector<std::string> command) {
  int sockets[2];
  int errors[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0 || ::pipe2(errors, O_CLOEXEC) != 0) {
    std::fprintf(stderr, "FakeRasterChild: %s\n", std::strerror(errno));
    // On failure the RasterChild has pid 0 and no descriptors, so callers still get an object to
    // work with.
    child = std::make_unique<RasterChild>(0, UniqueFd(), UniqueFd());
    return;
  }
  // As for a real child: only the program's end is non-blocking.
  ::fcntl(errors[0], F_SETFL, O_NONBLOCK);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // dup2 in the child leaves the copies on 2 and 3 without close-on-exec, so only they survive
  // exec.
  posix_spawn_file_actions_adddup2(&actions, errors[1], 2);
  posix_spawn_file_actions_adddup2(&actions, sockets[1], 3);
  std::vector<char*> argv;
  for (std::string& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);
  const int failed = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(errors[1]);
  if (failed != 0) {
    std::fprintf(stderr, "FakeRasterChild: %s: %s\n", argv[0], std::strerror(failed));
    pid = 0;
  }
  child = std::make_unique<RasterChild>(pid, UniqueFd(sockets[0]), UniqueFd(errors[0]));
  // The child's end stays open here so the test decides when the socket closes.
  other_end.reset(sockets[1]);
}

namespace {

// The fields of /proc/PID/stat from the third, the state, on: they follow the
// name in parentheses, which may hold anything. None for a process gone.
std::vector<std::string> stat_fields(pid_t pid) {
  std::ifstream stat(fmt::format("/proc/{}/stat", pid));
  std::string line;
  std::getline(stat, line);
  // The last ')' ends the name, even one holding parentheses: for "7 (a) b) S 1 7", the fields are
  // S, 1, 7.
  const std::size_t name_end = line.rfind(')');
  if (name_end == std::string::npos) return {};
  std::istringstream rest(line.substr(name_end + 1));
  std::vector<std::string> fields;
  for (std::string field; rest >> field;) fields.push_back(std::move(field));
  return fields;
}

}  // namespace

pid_t process_group(pid_t pid) {
  const std::vector<std::string> fields = stat_fields(pid);
  // The state, the parent, then the group.
  return fields.size() > 2 ? static_cast<pid_t>(std::stol(fields[2])) : 0;
}

char process_state(pid_t pid) {
  const std::vector<std::string> fields = stat_fields(pid);
  return fields.empty() || fields[0].empty() ? '\0' : fields[0][0];
}

std::vector<pid_t> busy_raster_children(pid_t of) {
  std::vector<pid_t> busy;
  for (pid_t pid : raster_children(of)) {
    if (process_state(pid) == 'R') busy.push_back(pid);
  }
  return busy;
}

RasterChildrenPeak::RasterChildrenPeak() {
  look();
  looker_ = std::thread([this] {
    while (!stopping_) {
      look();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
}

RasterChildrenPeak::~RasterChildrenPeak() { stop(); }

void RasterChildrenPeak::stop() {
  if (!looker_.joinable()) return;
  stopping_ = true;
  // The join comes before the last look, so look never runs on two threads at once.
  looker_.join();
  look();
}

void RasterChildrenPeak::look() {
  // The constructor's first look runs before the thread starts, so each max and store pair has a
  // single writer at a time.
  alive_ = std::max(alive_.load(), raster_children().size());
  busy_ = std::max(busy_.load(), busy_raster_children().size());
}

namespace {

// The CPU seconds a process has used; 0 for one that is gone.
double cpu_seconds(pid_t pid) {
  const std::vector<std::string> fields = stat_fields(pid);
  // User and system time are fields 14 and 15, in clock ticks.
  if (fields.size() < 13) return 0;
  const double per_second = static_cast<double>(::sysconf(_SC_CLK_TCK));
  return static_cast<double>(std::atoll(fields[11].c_str()) + std::atoll(fields[12].c_str())) / per_second;
}

}  // namespace

double raster_children_cpu_seconds() {
  double seconds = 0;
  for (pid_t pid : raster_children()) seconds += cpu_seconds(pid);
  return seconds;
}

std::vector<pid_t> raster_children_drawing(std::chrono::milliseconds cpu, std::chrono::seconds limit) {
  std::map<pid_t, double> before;
  // Children started after this point have no baseline and count all their CPU time.
  for (pid_t pid : raster_children()) before[pid] = cpu_seconds(pid);
  const double wanted = std::chrono::duration<double>(cpu).count();
  const auto give_up = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < give_up) {
    std::vector<pid_t> drawing;
    for (pid_t pid : raster_children()) {
      const auto known = before.find(pid);
      // With cpu at 200 ms, a child that had used 1.0 s must reach 1.2 s.
      if (cpu_seconds(pid) - (known == before.end() ? 0 : known->second) >= wanted) drawing.push_back(pid);
    }
    if (!drawing.empty()) return drawing;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return {};
}

}  // namespace quillmere_core::svg::test_support
