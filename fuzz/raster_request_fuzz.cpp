// Fuzz target: the raster child's side of a request, as the child meets the
// bytes of a frame's payload. The input is the payload; no descriptor comes
// with it. The server has parsed a small face with one group, so that requests
// that reach the SVG library find a drawing.
//
// What must hold besides not crashing:
// - a payload that decodes, as a request or as an answer, encodes back to the
//   same bytes;
// - the answer is one the request can have, and encodes to bytes that decode;
// - a request that needs a descriptor is refused without one, and the face is
//   still there for the next request (unless the request was a parse).
#include <unistd.h>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "core/src/svg/raster/raster_protocol.hpp"
#include "core/src/svg/raster/raster_server.hpp"
#include "core/src/svg/raster/shared_memory.hpp"
#include "fuzz/fuzz_check.hpp"

using quillmere_fuzz::fuzz_check;

namespace {

namespace svg = quillmere_core::svg;
namespace protocol = svg::raster_protocol;

constexpr std::string_view face = R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10"><g id="hand">)"
                                  R"(<rect id="pin" x="2" y="3" width="4" height="4" fill="#ff0000"/></g></svg>)";

// The server, with the face parsed; made again after a parse request, which
// drops the face whatever it gives.
std::unique_ptr<svg::RasterServer> server;

svg::RasterServer& server_with_face() {
  if (!server) {
    server = std::make_unique<svg::RasterServer>();
    auto memory = svg::SharedMemory::create(face.size());
    fuzz_check(memory.has_value(), "shared memory for the face");
    std::copy(face.begin(), face.end(), memory->bytes().begin());
    // The server maps its own copy of the descriptor, as the child does.
    const protocol::Answer answer = server->handle(protocol::Envelope{10, protocol::Parse{face.size()}},
                                                   svg::UniqueFd(::dup(memory->descriptor())));
    fuzz_check(std::holds_alternative<protocol::Parsed>(answer), "the face parses");
  }
  return *server;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> payload(data, size);
  if (auto answer = protocol::decode_answer(payload)) {
    const auto bytes = protocol::encode(*answer);
    fuzz_check(std::equal(bytes.begin(), bytes.end(), payload.begin(), payload.end()), "an answer encodes back");
  }
  auto envelope = protocol::decode_request(payload);
  if (!envelope) return 0;
  const auto bytes = protocol::encode(*envelope);
  fuzz_check(std::equal(bytes.begin(), bytes.end(), payload.begin(), payload.end()), "a request encodes back");

  const protocol::Answer answer = server_with_face().handle(*envelope, svg::UniqueFd());
  fuzz_check(protocol::answer_fits(envelope->request, answer), "the answer fits the request");
  fuzz_check(protocol::decode_answer(protocol::encode(answer)).has_value(), "the answer decodes");
  if (protocol::descriptor_bytes(envelope->request)) {
    fuzz_check(std::holds_alternative<protocol::Refused>(answer), "no descriptor, no drawing");
  }
  if (std::holds_alternative<protocol::Parse>(envelope->request)) server.reset();
  return 0;
}
