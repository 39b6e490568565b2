#pragma once

// Frames over a local stream socket (raster_protocol.hpp gives their payloads):
// a 32-bit little-endian length, the payload, and at most one file descriptor
// sent with the first byte. Both ends of the raster child use these.
//
// Plain functions over a socket descriptor that the caller owns; one thread at a
// time per socket. A deadline bounds the whole frame: the socket is polled, never
// waited on without one (no deadline: wait as long as it takes, which only the
// child does, for its next request). Not offered: more than one descriptor per
// frame, or frames above raster_protocol::max_payload_bytes.

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "platform/file/unique_fd.hpp"

namespace quillmere_core::svg {

using quillmere_platform::file::UniqueFd;

using Deadline = std::optional<std::chrono::steady_clock::time_point>;

// Why a frame did not go or come.
enum class FrameFailure {
  Closed,    // the other end closed the socket (or died)
  TimedOut,  // the deadline passed
  Garbled,   // a length over the limit, more than one descriptor, a broken socket
};

struct ReceivedFrame {
  std::vector<std::uint8_t> payload;
  UniqueFd descriptor;  // absent (-1) when none came
};

std::expected<void, FrameFailure> send_frame(int socket, std::span<const std::uint8_t> payload, int descriptor,
                                             Deadline deadline);

std::expected<ReceivedFrame, FrameFailure> receive_frame(int socket, Deadline deadline);

}  // namespace quillmere_core::svg
