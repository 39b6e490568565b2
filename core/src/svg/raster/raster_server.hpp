#pragma once

// The raster child's side of its requests: one parsed face drawing at a time,
// drawn and measured in this process by the SVG library as the program asks.
//
// A RasterServer belongs to the child's main thread. Requests are checked
// before the library sees them (a descriptor of the right size, map sizes within
// the pixel-map limits, a drawing parsed before it is drawn); a request that
// fails such a check is answered with a refusal. The first Parsed answer after
// the system fonts were loaded in this process says how many faces they have
// (the child has no log of its own: the program logs it). Not offered: more than one
// drawing at a time, or any request of a kind the protocol does not name.

#include "core/src/svg/raster/library_tree.hpp"
#include "core/src/svg/raster/raster_protocol.hpp"
#include "core/src/svg/xml/document.hpp"
#include "platform/file/unique_fd.hpp"

namespace quillmere_core::svg {

using quillmere_platform::file::UniqueFd;

class RasterServer {
 public:
  raster_protocol::Answer handle(const raster_protocol::Envelope& envelope, UniqueFd descriptor);

 private:
  raster_protocol::Answer parse(const raster_protocol::Parse& request, UniqueFd descriptor);
  raster_protocol::Answer draw(const raster_protocol::Request& request, UniqueFd descriptor);
  raster_protocol::Answer boxes(const raster_protocol::Request& request);

  // The tree refers to the document: it goes first.
  std::unique_ptr<xml::Document> document_;
  std::unique_ptr<LibraryTree> tree_;
  // Whether a Parsed answer has told how many font faces this process loaded.
  bool fonts_told_ = false;
};

// Answers the requests that come on the socket until it closes (true) or
// brings what is not a request (false).
bool serve_raster_requests(int socket);

}  // namespace quillmere_core::svg
