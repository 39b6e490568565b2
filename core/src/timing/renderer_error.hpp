#pragma once
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace quillmere_core::timing {

// Why a renderer could not be made. NoGpu makes the view fall back to the
// message page; Failed is everything else.
struct RendererError {
  enum class Kind { NoGpu, Failed };

  Kind kind = Kind::Failed;
  std::string message;

  static RendererError no_gpu(std::string message) { return {Kind::NoGpu, std::move(message)}; }
  static RendererError failed(std::string message) { return {Kind::Failed, std::move(message)}; }

  friend bool operator==(const RendererError&, const RendererError&) = default;
};

}  // namespace quillmere_core::timing

// Displays as its message alone.
template <>
struct fmt::formatter<quillmere_core::timing::RendererError> : fmt::formatter<std::string_view> {
  template <class Context>
  auto format(const quillmere_core::timing::RendererError& error, Context& context) const {
    return fmt::formatter<std::string_view>::format(error.message, context);
  }
};
