#pragma once

// The face a clock run shows: where its SVG comes from and what kind it is.
// Plain values; any thread.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quillmere_core::view {

enum class FaceKind { Svg, Swf, Lottie };

// The kind's name in log lines ("SVG Clock (metadata-driven)", ...).
std::string_view face_kind_view_name(FaceKind kind);

struct FileSource {
  std::string path;
};
// The SVG bytes held in memory (the built-in face).
struct SvgTextSource {
  std::string bytes;
};
using FaceSource = std::variant<FileSource, SvgTextSource>;

struct Face {
  FaceSource source;
  FaceKind kind = FaceKind::Svg;
};

// The kind by the file name's ending (compared lower-cased), or the text
// "Unsupported file format: {name}. Supported: .svg, .swf, .json".
std::expected<FaceKind, std::string> detect_face_kind(std::string_view file_name);

// A face read from the file at `path` (the path kept as given), with the kind its
// name shows; logs "Detected format: {}". Error: the text of detect_face_kind.
std::expected<Face, std::string> open_face(std::string path);

}  // namespace quillmere_core::view
