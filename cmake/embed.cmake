# Writes <OUT_DIR>/<SYMBOL>.cpp and .hpp holding the bytes of INPUT; see quillmere_embed.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){32})" "\\1\n" bytes "${bytes}")
if(size EQUAL 0)
  set(bytes "0")
endif()
file(WRITE ${OUT_DIR}/${SYMBOL}.hpp.new
"#pragma once
#include <cstddef>
#include <span>
namespace quillmere_embedded {
std::span<const std::byte> ${SYMBOL}();
}
")
file(WRITE ${OUT_DIR}/${SYMBOL}.cpp
"#include \"embedded/${SYMBOL}.hpp\"
namespace {
alignas(8) const unsigned char bytes[] = {
${bytes}
};
}
std::span<const std::byte> quillmere_embedded::${SYMBOL}() {
  return {reinterpret_cast<const std::byte*>(bytes), ${size}};
}
")
# Keep the header's time stamp when it did not change, so dependants do not rebuild.
file(COPY_FILE ${OUT_DIR}/${SYMBOL}.hpp.new ${OUT_DIR}/${SYMBOL}.hpp ONLY_IF_DIFFERENT)
file(REMOVE ${OUT_DIR}/${SYMBOL}.hpp.new)
