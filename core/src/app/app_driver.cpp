// Runs one clock window the way the host does, for the App's tests and
// measurements:
//   quillmere-app-driver [--fullscreen] [--preview HANDLE WIDTH HEIGHT] (--builtin | FACE)
// Logs as QUILLMERE_LOG says; exits 0 after the run, 1 with "Error: ..." when
// the command line is wrong, the face kind is unsupported or the loop cannot run.

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include "core/src/app/app.hpp"
#include "core/src/log/output_signals.hpp"
#include "windows/src/face/frostvale_host.hpp"

namespace {

int fail(const std::string& message) {
  std::fprintf(stderr, "Error: %s\n", message.c_str());
  return 1;
}

template <class T>
bool parse_number(const char* text, T& out) {
  std::string_view view(text);
  auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), out);
  return error == std::errc() && end == view.data() + view.size();
}

}  // namespace

int main(int argc, char** argv) {
  quillmere_core::log::ignore_output_signals();
  using quillmere_core::app::App;
  bool fullscreen = false;
  std::optional<quillmere_core::app::ParentWindow> parent;
  std::optional<std::string> face;
  bool builtin = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg(argv[i]);
    if (arg == "--fullscreen") {
      fullscreen = true;
    } else if (arg == "--builtin") {
      builtin = true;
    } else if (arg == "--preview" && i + 3 < argc) {
      quillmere_core::app::ParentWindow window;
      if (!parse_number(argv[i + 1], window.handle) || !parse_number(argv[i + 2], window.width) ||
          !parse_number(argv[i + 3], window.height)) {
        return fail("--preview needs a window handle, a width and a height");
      }
      parent = window;
      i += 3;
    } else if (!face && !arg.starts_with("--")) {
      face = std::string(arg);
    } else {
      return fail("unknown argument " + std::string(arg));
    }
  }
  if (builtin == face.has_value()) return fail("give either --builtin or a face file");

  // The loop (and with it the X connection) outlives the App, whose renderer
  // releases its surface on that connection.
  auto loop = quillmere_platform::window::EventLoop::create();
  if (!loop) return fail(loop.error());
  constexpr auto interval = quillmere_windows::face::update_interval_ms;
  App app;
  if (builtin) {
    app = quillmere_core::app::new_app(std::string(quillmere_windows::face::frostvale_svg_text()), interval);
  } else {
    auto made = quillmere_core::app::new_app_from_path(*face, interval);
    if (!made) return fail(made.error());
    app = std::move(*made);
  }
  app.fullscreen = fullscreen;
  app.exit_on_input = fullscreen;
  app.parent = parent;

  if (auto ran = loop->run(app); !ran) return fail(ran.error());
  return 0;
}
