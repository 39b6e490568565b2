#include "core/src/view/face.hpp"

#include <fmt/format.h>

#include "core/src/log/log.hpp"
#include "core/src/text/ascii_case.hpp"

namespace quillmere_core::view {
namespace {

// The endings are ASCII, and no character outside ASCII lower-cases into ASCII
// letters of them (the Kelvin sign gives a k, and dotted capital I an i with a
// combining dot after it), so lower-casing ASCII compares them exactly as full
// Unicode lower-casing would. Every ending is 4 bytes or longer, which also
// refuses the names shorter than 4 bytes.
bool ends_with_lowered(std::string_view name, std::string_view ending) {
  return name.size() >= ending.size() && text::equals_ignoring_case(name.substr(name.size() - ending.size()), ending);
}

}  // namespace

std::string_view face_kind_view_name(FaceKind kind) {
  switch (kind) {
    case FaceKind::Svg: return "SVG Clock (metadata-driven)";
    case FaceKind::Swf: return "SWF Flash Animation";
    case FaceKind::Lottie: return "Lottie JSON Animation";
  }
  return "";
}

std::expected<FaceKind, std::string> detect_face_kind(std::string_view file_name) {
  if (ends_with_lowered(file_name, ".svg")) return FaceKind::Svg;
  if (ends_with_lowered(file_name, ".swf")) return FaceKind::Swf;
  if (ends_with_lowered(file_name, ".json") || ends_with_lowered(file_name, ".lottie")) return FaceKind::Lottie;
  return std::unexpected(fmt::format("Unsupported file format: {}. Supported: .svg, .swf, .json", file_name));
}

std::expected<Face, std::string> open_face(std::string path) {
  auto kind = detect_face_kind(path);
  if (!kind) return std::unexpected(std::move(kind.error()));
  log::info("quillmere_core::view", "Detected format: {}", face_kind_view_name(*kind));
  return Face{FileSource{std::move(path)}, *kind};
}

}  // namespace quillmere_core::view
