// The raster child: `quillmere-raster --serve PARENT_PID ADDRESS_SPACE_BYTES`,
// started by the program (raster_child.hpp) with its socket as descriptor 3;
// `quillmere-raster --fence-check FOLDER` puts up the same fence and then tries
// to create a file in the folder and to open a socket, printing what happened
// (the fence's test runs it).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "core/src/log/logger.hpp"
#include "core/src/svg/raster/raster_child.hpp"
#include "core/src/svg/raster/raster_fence.hpp"
#include "core/src/svg/raster/raster_server.hpp"

namespace {

constexpr int request_socket = 3;

template <class T>
bool read_number(std::string_view text, T& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// Only the descriptors the program gave are kept: whatever else came along
// (from a library of the program that opened one without close-on-exec) goes.
void close_other_descriptors() {
  if (::syscall(SYS_close_range, request_socket + 1, ~0u, 0) != 0) {
    for (int fd = request_socket + 1; fd < 1024; ++fd) ::close(fd);
  }
}

int serve(std::string_view parent_text, std::string_view address_space_text) {
  pid_t parent = 0;
  std::uint64_t address_space = 0;
  if (!read_number(parent_text, parent) || !read_number(address_space_text, address_space)) return 2;
  // Should the program have ended before the child got here, it ends now.
  if (::getppid() != parent) return 0;
  close_other_descriptors();
  if (auto fenced = quillmere_core::svg::apply_raster_fence(address_space); !fenced) {
    // The first line of its error output: the program puts it in the failure's text.
    std::fprintf(stderr, "quillmere-raster: fence: %s\n", fenced.error().c_str());
    return 3;
  }
  // The child lives as long as the program's end of the socket: the system
  // closes it when the program ends in any way, and this thread then ends the
  // child at once, even in the middle of a drawing. (A parent-death signal would
  // come when the program's thread that started the child ends, and the
  // children a worker thread started serve other threads after it.)
  // Where no thread can be started (a session's process limit), the child still
  // ends with the program: at its next read of the socket, once the drawing in
  // hand has ended within its CPU limit.
  try {
    std::thread([] {
      pollfd lifeline{request_socket, POLLRDHUP, 0};
      while (::poll(&lifeline, 1, -1) < 0 && errno == EINTR) {}
      std::_Exit(0);
    }).detach();
  } catch (const std::system_error&) {}
  return quillmere_core::svg::serve_raster_requests(request_socket) ? 0 : 4;
}

int check_fence(const std::string& folder) {
  if (auto fenced = quillmere_core::svg::apply_raster_fence(quillmere_core::svg::raster_child_address_space); !fenced) {
    std::printf("fence: %s\n", fenced.error().c_str());
    return 1;
  }
  std::printf("fence: up\n");
  const std::string path = folder + "/written-by-the-raster-child";
  const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::printf("create file: %s\n", file >= 0 ? "done" : std::strerror(errno));
  if (file >= 0) {
    const ssize_t written = ::write(file, "x", 1);
    std::printf("write file: %s\n", written == 1 ? "done" : std::strerror(errno));
  }
  const int network = ::socket(AF_INET, SOCK_STREAM, 0);
  std::printf("open socket: %s\n", network >= 0 ? "done" : std::strerror(errno));
  const int readable = ::open("/proc/self/status", O_RDONLY);
  std::printf("read file: %s\n", readable >= 0 ? "done" : std::strerror(errno));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // No log of its own (its error output is a pipe to the program, which logs
  // what the child tells in its answers, such as the count of its fonts): a
  // QUILLMERE_LOG it inherited must not make it write log lines there, nor
  // anywhere else.
  quillmere_core::log::install(
      {quillmere_core::log::LogFilter::parse("off"), quillmere_core::log::LogStyle::Never, nullptr});
  const std::string_view mode = argc > 1 ? argv[1] : "";
  int code = 2;
  if (mode == "--serve" && argc == 4) {
    code = serve(argv[2], argv[3]);
  } else if (mode == "--fence-check" && argc == 3) {
    code = check_fence(argv[2]);
    std::fflush(stdout);
  } else {
    std::fprintf(stderr,
                 "usage: quillmere-raster --serve PARENT_PID ADDRESS_SPACE_BYTES\n"
                 "       quillmere-raster --fence-check FOLDER\n");
  }
  // No exit-time teardown of the libraries: nothing of it matters to a child.
  std::_Exit(code);
}
