#include "platform/window/display_refusal.hpp"

#include <X11/Xauth.h>
#include <X11/Xlib.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <variant>

#include "platform/file/unique_fd.hpp"
#include "platform/file/write_whole.hpp"

namespace quillmere_platform::window {
namespace {

using file::UniqueFd;

// How long the connection, and then the server's answer, may take.
constexpr int answer_limit_ms = 5000;
constexpr int x_tcp_port = 6000;
constexpr std::string_view cookie_name = "MIT-MAGIC-COOKIE-1";

struct DisplayName {
  std::string protocol;  // "unix", "tcp", "inet", "inet6" or none
  std::string host;      // none: this machine, through its local socket
  std::string number;
};

bool all_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<DisplayName> parse_display_name(const std::string& name) {
  const auto colon = name.rfind(':');
  if (colon == std::string::npos) return std::nullopt;
  DisplayName parsed;
  std::string host = name.substr(0, colon);
  if (const auto slash = host.find('/'); slash != std::string::npos) {
    parsed.protocol = host.substr(0, slash);
    host.erase(0, slash + 1);
  }
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  const std::string place = name.substr(colon + 1);
  const auto dot = place.find('.');
  parsed.number = place.substr(0, dot);
  // A number past any port, or a DECnet name ("host::0"), is no display of ours.
  if (!all_digits(parsed.number) || parsed.number.size() > 5 || host.ends_with(':')) return std::nullopt;
  if (dot != std::string::npos && !all_digits(std::string_view(place).substr(dot + 1))) return std::nullopt;
  parsed.host = host;
  return parsed;
}

bool local(const DisplayName& name) {
  if (name.protocol == "unix") return true;
  return name.protocol.empty() && (name.host.empty() || name.host == "unix");
}

// A connected socket, or why there is none.
using Connection = std::variant<UniqueFd, std::string>;

// Connects `fd` to `address` within the answer limit; the errno of a failure
// (ETIMEDOUT when no answer came).
int connect_within_limit(int fd, const sockaddr* address, socklen_t length) {
  const int flags = fcntl(fd, F_GETFL);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  int error = 0;
  if (connect(fd, address, length) != 0) {
    error = errno;
    if (error == EINPROGRESS) {
      pollfd wait{fd, POLLOUT, 0};
      if (poll(&wait, 1, answer_limit_ms) <= 0) return ETIMEDOUT;
      socklen_t size = sizeof error;
      getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
    }
  }
  fcntl(fd, F_SETFL, flags);
  return error;
}

// Connects to the local socket at `path`, in the file system or (`abstract`)
// in the abstract namespace; a connected socket, or the errno of the failure.
std::variant<UniqueFd, int> connect_unix(const std::string& path, bool abstract) {
  UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return errno;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // An abstract name starts with a zero byte instead of ending with one.
  std::memcpy(address.sun_path + (abstract ? 1 : 0), path.data(), path.size());
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
  const int error = connect_within_limit(fd.get(), reinterpret_cast<const sockaddr*>(&address), length);
  if (error != 0) return error;
  return fd;
}

Connection connect_local(const DisplayName& name) {
  const std::string path = "/tmp/.X11-unix/X" + name.number;
  // The server listens on an abstract socket of that name too, which Xlib
  // tries first; what the file tells is the reason given.
  if (auto abstract = connect_unix(path, true); std::holds_alternative<UniqueFd>(abstract)) {
    return std::move(std::get<UniqueFd>(abstract));
  }
  auto in_file_system = connect_unix(path, false);
  if (auto* fd = std::get_if<UniqueFd>(&in_file_system)) return std::move(*fd);
  const int error = std::get<int>(in_file_system);
  if (error == ENOENT) return "no X server is there: the socket " + path + " does not exist";
  if (error == ECONNREFUSED) return "no X server answers: the socket " + path + " refused the connection";
  if (error == ETIMEDOUT) return "the socket " + path + " did not answer within 5 seconds";
  return "the socket " + path + " cannot be reached: " + std::strerror(error);
}

Connection connect_tcp(const std::string& host, const DisplayName& name) {
  const int port = x_tcp_port + std::stoi(name.number);
  if (port > 65535) return "no X server can be there: port " + std::to_string(port) + " is past the last port";
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_family = name.protocol == "inet" ? AF_INET : name.protocol == "inet6" ? AF_INET6 : AF_UNSPEC;
  addrinfo* found = nullptr;
  if (const int error = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found); error != 0) {
    return "the host " + host + " is not known: " + gai_strerror(error);
  }
  int error = 0;
  UniqueFd connected;
  for (const addrinfo* address = found; address != nullptr && !connected; address = address->ai_next) {
    UniqueFd fd(socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC, address->ai_protocol));
    if (!fd) {
      error = errno;
      continue;
    }
    error = connect_within_limit(fd.get(), address->ai_addr, address->ai_addrlen);
    if (error == 0) connected = std::move(fd);
  }
  freeaddrinfo(found);
  if (connected) return connected;
  const std::string where = host + " port " + std::to_string(port);
  if (error == ECONNREFUSED) return "no X server answers: " + where + " refused the connection";
  if (error == ETIMEDOUT) return where + " did not answer within 5 seconds";
  return where + " cannot be reached: " + std::strerror(error);
}

Connection connect_to(const DisplayName& name) {
  if (!local(name)) return connect_tcp(name.host, name);
  Connection connection = connect_local(name);
  // Xlib tries this machine's TCP port when a name without a protocol finds no
  // local socket; the local socket's reason is the one told.
  if (std::holds_alternative<std::string>(connection) && name.protocol.empty() && name.host.empty()) {
    Connection tcp = connect_tcp("localhost", name);
    if (std::holds_alternative<UniqueFd>(tcp)) return tcp;
  }
  return connection;
}

// The authority file's key for the display, as Xlib picks it: by this
// machine's name for a local connection, by the server's address otherwise.
std::string cookie_for(int fd, const DisplayName& name) {
  unsigned short family = FamilyLocal;
  std::string address;
  sockaddr_storage peer{};
  socklen_t size = sizeof peer;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) == 0 && peer.ss_family == AF_INET) {
    const auto& inet = reinterpret_cast<const sockaddr_in&>(peer).sin_addr;
    if (ntohl(inet.s_addr) >> 24 != 127) {
      family = FamilyInternet;
      address.assign(reinterpret_cast<const char*>(&inet), sizeof inet);
    }
  } else if (peer.ss_family == AF_INET6) {
    const auto& inet6 = reinterpret_cast<const sockaddr_in6&>(peer).sin6_addr;
    if (!IN6_IS_ADDR_LOOPBACK(&inet6)) {
      family = FamilyInternet6;
      address.assign(reinterpret_cast<const char*>(&inet6), sizeof inet6);
    }
  }
  if (family == FamilyLocal) {
    std::array<char, 256> host{};
    gethostname(host.data(), host.size() - 1);
    address = host.data();
  }
  char* types[] = {const_cast<char*>(cookie_name.data())};
  const int type_lengths[] = {static_cast<int>(cookie_name.size())};
  Xauth* auth =
      XauGetBestAuthByAddr(family, static_cast<unsigned short>(address.size()), address.data(),
                           static_cast<unsigned short>(name.number.size()), name.number.data(), 1, types, type_lengths);
  if (auth == nullptr) return {};
  std::string cookie(auth->data, auth->data_length);
  XauDisposeAuth(auth);
  return cookie;
}

void put_card16(std::string& out, std::size_t value) {
  out.push_back(static_cast<char>(value & 0xff));
  out.push_back(static_cast<char>((value >> 8) & 0xff));
}

void put_padded(std::string& out, std::string_view text) {
  out.append(text);
  out.append((4 - text.size() % 4) % 4, '\0');
}

// Reads exactly `size` bytes within the answer limit; false on an end, an
// error or the limit.
bool read_exactly(int fd, char* into, std::size_t size, std::chrono::steady_clock::time_point deadline) {
  while (size > 0) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd wait{fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&wait, 1, static_cast<int>(left.count())) <= 0) return false;
    const ssize_t got = read(fd, into, size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    into += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

// The server's answer to a connection's opening request: none when it accepts
// the client, else why not.
std::optional<std::string> server_refusal(int fd, const DisplayName& name) {
  const std::string cookie = cookie_for(fd, name);
  const std::string_view protocol = cookie.empty() ? std::string_view() : cookie_name;
  std::string request;
  request.push_back('l');  // the numbers that follow, least significant byte first
  request.push_back('\0');
  put_card16(request, 11);  // the protocol's version, 11.0
  put_card16(request, 0);
  put_card16(request, protocol.size());
  put_card16(request, cookie.size());
  put_card16(request, 0);
  put_padded(request, protocol);
  put_padded(request, cookie);
  if (const auto written = file::write_whole(fd, request); !written) {
    return std::string("the connection failed as it was opened: ") + std::strerror(written.error());
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(answer_limit_ms);
  std::array<unsigned char, 8> head{};
  if (!read_exactly(fd, reinterpret_cast<char*>(head.data()), head.size(), deadline)) {
    return std::string("the X server did not answer the opening of the connection");
  }
  constexpr unsigned char accepted = 1;
  if (head[0] == accepted) return std::nullopt;
  // Failed (0): the reason's length comes second; Authenticate (2): the reason
  // fills what follows.
  const std::size_t following = (std::size_t{head[6]} | std::size_t{head[7]} << 8) * 4;
  std::string reason(following, '\0');
  if (!read_exactly(fd, reason.data(), reason.size(), deadline)) reason.clear();
  if (head[0] == 0) reason.resize(std::min<std::size_t>(head[1], reason.size()));
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\0' || reason.back() == ' ')) {
    reason.pop_back();
  }
  if (reason.empty()) return std::string("the X server refused the connection");
  return "the X server refused the connection: " + reason;
}

}  // namespace

std::optional<std::string> display_refusal(const std::string& name) {
  const auto parsed = parse_display_name(name);
  if (!parsed) return std::string("the name is not of the form [protocol/][host]:number[.screen]");
  Connection connection = connect_to(*parsed);
  if (auto* refusal = std::get_if<std::string>(&connection)) return std::move(*refusal);
  return server_refusal(std::get<UniqueFd>(connection).get(), *parsed);
}

}  // namespace quillmere_platform::window
