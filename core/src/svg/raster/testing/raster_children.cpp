#include "core/src/svg/raster/testing/raster_children.hpp"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "core/src/svg/raster/raster_child.hpp"

namespace quillmere_core::svg::test_support {

namespace fs = std::filesystem;

std::vector<pid_t> raster_children() {
  std::vector<pid_t> found;
  std::error_code error;
  for (const auto& task : fs::directory_iterator("/proc/self/task", error)) {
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

namespace {

// The fields of /proc/PID/stat from the third, the state, on: they follow the
// name in parentheses, which may hold anything. None for a process gone.
std::vector<std::string> stat_fields(pid_t pid) {
  std::ifstream stat(fmt::format("/proc/{}/stat", pid));
  std::string line;
  std::getline(stat, line);
  const std::size_t name_end = line.rfind(')');
  if (name_end == std::string::npos) return {};
  std::istringstream rest(line.substr(name_end + 1));
  std::vector<std::string> fields;
  for (std::string field; rest >> field;) fields.push_back(std::move(field));
  return fields;
}

}  // namespace

std::vector<pid_t> busy_raster_children() {
  std::vector<pid_t> busy;
  for (pid_t pid : raster_children()) {
    const std::vector<std::string> fields = stat_fields(pid);
    if (!fields.empty() && fields[0] == "R") busy.push_back(pid);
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
  looker_.join();
  look();
}

void RasterChildrenPeak::look() {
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
  for (pid_t pid : raster_children()) before[pid] = cpu_seconds(pid);
  const double wanted = std::chrono::duration<double>(cpu).count();
  const auto give_up = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < give_up) {
    std::vector<pid_t> drawing;
    for (pid_t pid : raster_children()) {
      const auto known = before.find(pid);
      if (cpu_seconds(pid) - (known == before.end() ? 0 : known->second) >= wanted) drawing.push_back(pid);
    }
    if (!drawing.empty()) return drawing;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return {};
}

}  // namespace quillmere_core::svg::test_support
