#include "core/src/svg/raster/testing/raster_children.hpp"

#include <filesystem>
#include <fstream>
#include <string>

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

std::vector<pid_t> busy_raster_children() {
  std::vector<pid_t> busy;
  for (pid_t pid : raster_children()) {
    std::ifstream stat(fmt::format("/proc/{}/stat", pid));
    std::string line;
    std::getline(stat, line);
    // The state follows the name in parentheses, which may hold anything.
    const std::size_t name_end = line.rfind(')');
    if (name_end != std::string::npos && name_end + 2 < line.size() && line[name_end + 2] == 'R') busy.push_back(pid);
  }
  return busy;
}

}  // namespace quillmere_core::svg::test_support
