/*
 * Sends and receives length-prefixed frames over a non-blocking socket, and can carry one file
 * descriptor with a frame. A frame is a 4-byte little-endian payload length followed by the
 * payload, capped at raster_protocol::max_payload_bytes on both sides. In each direction wait_for
 * polls until the socket is ready or the optional deadline passes, then one sendmsg or recvmsg
 * moves what it can, and the loop carries on after short transfers or interruptions. Failures are
 * reduced to FrameFailure: TimedOut for a deadline, Closed when the peer hung up, and Garbled for
 * anything malformed or unexpected.
 */
#include "core/src/svg/raster/frame_channel.hpp"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/src/svg/raster/raster_protocol.hpp"

namespace quillmere_core::svg {

namespace {

// Waits until the socket is ready for `events`; false when the deadline passed.
// A socket that is ready is taken after the deadline too: the process may have
// been stopped past it while the other end went on.
std::expected<void, FrameFailure> wait_for(int socket, short events, const Deadline& deadline) {
  for (;;) {
    // With no deadline, poll waits without limit.
    int timeout = -1;
    if (deadline) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
      // The time left is rounded up to whole milliseconds so poll does not wake just before the
      // deadline, then clamped to 0..2^30 to fit an int; 2.3 ms left gives 3.
      timeout = static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, 1 << 30));
    }
    pollfd entry{socket, events, 0};
    const int ready = ::poll(&entry, 1, timeout);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return std::unexpected(FrameFailure::Garbled);
    // Only a zero-timeout poll that finds nothing counts as a time-out; a poll that waited and
    // returned 0 goes round to recompute the time left.
    if (ready == 0 && timeout == 0) return std::unexpected(FrameFailure::TimedOut);
    if (ready == 0) continue;  // the deadline is checked again above
    if ((entry.revents & events) != 0) return {};
    // Readiness is checked before hang-up, so data still buffered on a closing socket is read
    // first.
    if ((entry.revents & (POLLHUP | POLLERR)) != 0) return std::unexpected(FrameFailure::Closed);
    return std::unexpected(FrameFailure::Garbled);
  }
}

// EINTR is retried the same way as a full or empty buffer.
bool would_block(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

}  // namespace

std::expected<void, FrameFailure> send_frame(int socket, std::span<const std::uint8_t> payload, int descriptor,
                                             Deadline deadline) {
  if (payload.size() > raster_protocol::max_payload_bytes) return std::unexpected(FrameFailure::Garbled);
  std::vector<std::uint8_t> frame(4 + payload.size());
  const auto length = static_cast<std::uint32_t>(payload.size());
  // The length goes least significant byte first, so 300 is sent as 2C 01 00 00.
  for (int i = 0; i < 4; ++i) frame[i] = static_cast<std::uint8_t>(length >> (8 * i));
  std::copy(payload.begin(), payload.end(), frame.begin() + 4);

  std::size_t sent = 0;
  while (sent < frame.size()) {
    if (auto ready = wait_for(socket, POLLOUT, deadline); !ready) return ready;
    iovec part{frame.data() + sent, frame.size() - sent};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    // The descriptor rides only with a sendmsg made before any byte went out, and a would-block at
    // that point retries with it again.
    if (sent == 0 && descriptor >= 0) {
      message.msg_control = control;
      message.msg_controllen = sizeof(control);
      cmsghdr* header = CMSG_FIRSTHDR(&message);
      header->cmsg_level = SOL_SOCKET;
      header->cmsg_type = SCM_RIGHTS;
      header->cmsg_len = CMSG_LEN(sizeof(int));
      std::memcpy(CMSG_DATA(header), &descriptor, sizeof(int));
    }
    // MSG_NOSIGNAL makes a closed peer an EPIPE error instead of a SIGPIPE.
    const ssize_t n = ::sendmsg(socket, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && would_block(errno)) continue;
    if (n < 0 && (errno == EPIPE || errno == ECONNRESET)) return std::unexpected(FrameFailure::Closed);
    if (n <= 0) return std::unexpected(FrameFailure::Garbled);
    sent += static_cast<std::size_t>(n);
  }
  return {};
}

std::expected<ReceivedFrame, FrameFailure> receive_frame(int socket, Deadline deadline) {
  ReceivedFrame frame;
  std::uint8_t length_bytes[4];
  std::size_t have = 0;
  std::size_t need = sizeof(length_bytes);
  std::uint8_t* into = length_bytes;
  bool payload_phase = false;
  for (;;) {
    // One loop reads the 4 length bytes and then the payload; the phase switches when the current
    // part is complete.
    if (have == need) {
      // A zero-length payload finishes on the very next pass.
      if (payload_phase) return frame;
      std::uint32_t length = 0;
      for (int i = 0; i < 4; ++i) length |= std::uint32_t{length_bytes[i]} << (8 * i);
      // The cap is checked before resizing, so a length beyond it never allocates.
      if (length > raster_protocol::max_payload_bytes) return std::unexpected(FrameFailure::Garbled);
      frame.payload.resize(length);
      payload_phase = true;
      have = 0;
      need = length;
      into = frame.payload.data();
      continue;
    }
    if (auto ready = wait_for(socket, POLLIN, deadline); !ready) return std::unexpected(ready.error());
    iovec part{into + have, need - have};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    // There is room for four descriptors so that extra ones are received and closed rather than
    // cut off.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 4)] = {};
    message.msg_control = control;
    message.msg_controllen = sizeof(control);
    // MSG_CMSG_CLOEXEC marks the received descriptors close-on-exec.
    const ssize_t n = ::recvmsg(socket, &message, MSG_CMSG_CLOEXEC | MSG_DONTWAIT);
    if (n < 0 && would_block(errno)) continue;
    if (n < 0 && errno == ECONNRESET) return std::unexpected(FrameFailure::Closed);
    if (n < 0) return std::unexpected(FrameFailure::Garbled);
    // Descriptors that came are owned here at once, so that none leaks whatever follows.
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr; header = CMSG_NXTHDR(&message, header)) {
      if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) continue;
      const std::size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
      for (std::size_t i = 0; i < count; ++i) {
        int fd = -1;
        std::memcpy(&fd, CMSG_DATA(header) + i * sizeof(int), sizeof(int));
        UniqueFd owned(fd);
        // A descriptor is accepted only with the first bytes of a frame and only once; any other
        // descriptor is closed by owned as the error returns.
        if (frame.descriptor || payload_phase || have != 0) return std::unexpected(FrameFailure::Garbled);
        frame.descriptor = std::move(owned);
      }
    }
    // Truncated control data means some descriptors were dropped, so the frame is refused.
    if ((message.msg_flags & MSG_CTRUNC) != 0) return std::unexpected(FrameFailure::Garbled);
    // End of stream is checked only after the descriptors are taken, so any that came with it are
    // still closed.
    if (n == 0) return std::unexpected(FrameFailure::Closed);
    have += static_cast<std::size_t>(n);
  }
}

}  // namespace quillmere_core::svg
