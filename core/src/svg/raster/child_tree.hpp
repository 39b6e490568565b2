#pragma once

// A face drawing parsed in a raster child (raster_child.hpp): every operation
// is a request to that child, one at a time (threads that share the tree take
// turns), each within its allowed time.
//
// Error texts. The library's own refusals come as the library words them. A
// child that stops gives
//     "The SVG library stopped while ACTIVITY: WHAT"
// where ACTIVITY is "reading the face", "drawing the face", "measuring the
// face", "drawing element 'ID'", "measuring element 'ID'" or "measuring N
// elements", and WHAT is the child's end as RasterChild::call words it
// ("killed by signal 6", "no answer within 10 s", "out of memory", ...) or
// "could not be started: REASON". The text names the face by what it was
// doing with it (the face, or the element of it by its id), since the raster
// module never knows where a text came from; the file itself is in the log's
// "Loading SVG file: PATH" line before it. After a stop the tree answers every
// later request with the same text; its child is gone.
//
// A tree parsed with a cancel flag (raster_call.hpp) stops at the flag: a
// request in progress kills its child, and this request and every later one
// give drawing_cancelled_text, which is no stop of the library.
//
// Owned like any LibraryTree. It holds its child, and with it a place among
// the raster children, from the parse until it is dropped; the child then goes
// back to the pool if every answer was good.

#include <memory>

#include "core/src/svg/raster/library_tree.hpp"
#include "core/src/svg/raster/raster_call.hpp"
#include "core/src/svg/xml/document.hpp"

namespace quillmere_core::svg {

inline constexpr std::string_view library_stop_prefix = "The SVG library stopped while ";

// Waits for a place of the kind first (raster_child.hpp).
std::expected<std::unique_ptr<LibraryTree>, std::string> parse_in_child(const xml::Document& document,
                                                                        RasterPlace place, const CancelFlag& cancel);

}  // namespace quillmere_core::svg
