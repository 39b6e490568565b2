#pragma once

// For tests of code that uses the registry functions: outside Windows, a new
// empty hive folder for the object's lifetime (XDG_CONFIG_HOME points into a new
// temporary folder, removed afterwards with what it holds); on Windows nothing,
// since the tests run in a registry of their own and use keys of their own.
// One test thread at a time: it changes the process environment.

#ifndef _WIN32

#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

#endif

namespace quillmere_platform::win32::testing {

#ifdef _WIN32

// A constructor of its own, so that a test's `const ScopedHive hive;` does not
// read as an unused variable.
class ScopedHive {
 public:
  ScopedHive() {}
};

#else

class ScopedHive {
 public:
  ScopedHive() {
    if (const char* previous = ::getenv("XDG_CONFIG_HOME")) previous_ = previous;
    std::string pattern = (std::filesystem::temp_directory_path() / "quillmere-hive-XXXXXX").string();
    folder_ = ::mkdtemp(pattern.data());
    ::setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
  }
  ~ScopedHive() {
    if (previous_) {
      ::setenv("XDG_CONFIG_HOME", previous_->c_str(), 1);
    } else {
      ::unsetenv("XDG_CONFIG_HOME");
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  ScopedHive(const ScopedHive&) = delete;
  ScopedHive& operator=(const ScopedHive&) = delete;

  // The hive file's path (it may not exist yet).
  std::filesystem::path file() const { return folder_ / "quillmere" / "user.reg"; }

 private:
  std::filesystem::path folder_;
  std::optional<std::string> previous_;
};

#endif

}  // namespace quillmere_platform::win32::testing
