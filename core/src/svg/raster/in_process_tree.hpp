#pragma once

// The SVG library (librsvg) drawing a face in this process: what the raster child
// runs, and what the program runs for its own drawings (the message page, the
// loading indicator), which come from no file.
//
// Owns the XML reader's document of the text and the library's handles, one set
// per thread that draws (the library's handles must never be shared between
// threads); any thread may use it. Not offered: any fence against a drawing
// that makes the library crash, hang or take all memory; that is the child's.

#include <memory>

#include "core/src/svg/raster/library_tree.hpp"
#include "core/src/svg/xml/document.hpp"

namespace quillmere_core::svg {

// Parses the document's text with the library; its message on failure. The
// shared system fonts are attached, loaded first if need be, only when the text
// holds "<text" or "<tspan". The text never makes the library read other files.
std::expected<std::unique_ptr<LibraryTree>, std::string> parse_in_process(const xml::Document& document);

}  // namespace quillmere_core::svg
