#pragma once
// For tests that run the program on a desktop rather than a bare X server: a
// real window manager (openbox, with its packaged configuration and no session
// manager) on the test's X server, started and stopped by its process id.
// `start` returns once the manager has taken the screen (it has announced
// itself on the root window and mapped a window of the starter's), so the
// windows a test maps afterwards are managed.
// One test thread; not copyable.
//
// Tests that must hold on a desktop and bare run each case on both:
//
//   class FullScreen : public quillmere_testing::XServerTest,
//                      public ::testing::WithParamInterface<quillmere_testing::Desktop> { ... };
//   INSTANTIATE_TEST_SUITE_P(, FullScreen, quillmere_testing::every_desktop,
//                            quillmere_testing::desktop_name);
//
// and start `std::optional<WindowManager>` with `start_desktop(GetParam(), display())`.

#include <sys/types.h>

#include <expected>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace quillmere_testing {

class WindowManager {
 public:
  static std::expected<WindowManager, std::string> start(const std::string& display);
  WindowManager(WindowManager&& other) noexcept;
  WindowManager& operator=(WindowManager&&) = delete;
  ~WindowManager();

  pid_t pid() const { return pid_; }

 private:
  explicit WindowManager(pid_t pid) : pid_(pid) {}
  pid_t pid_ = 0;
};

enum class Desktop { Bare, Openbox };

inline const auto every_desktop = ::testing::Values(Desktop::Bare, Desktop::Openbox);

inline std::string desktop_name(const ::testing::TestParamInfo<Desktop>& info) {
  return info.param == Desktop::Bare ? "Bare" : "Openbox";
}

// No manager for a bare server; else the manager, once it has taken the screen.
std::expected<std::optional<WindowManager>, std::string> start_desktop(Desktop desktop, const std::string& display);

}  // namespace quillmere_testing
