#pragma once
#include <string>

namespace quillmere_core::svg {

// A face-like drawing of about 150 KB for benchmarks: a dial of many groups
// with gradients, twelve balls of two frames each, hands with pivots, and a
// metadata block that repeats the ids of the groups it acts on.
std::string make_face_like_svg();

}  // namespace quillmere_core::svg
