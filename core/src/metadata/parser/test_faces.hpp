#pragma once
// Small faces for the reader's tests: tags wrapped into a drawing.

#include <string>
#include <string_view>

namespace quillmere_core::metadata::test {

// A 100 x 100 drawing whose metadata holds `tags` in one <quillmere> element.
inline std::string face_with(std::string_view tags, std::string_view drawing = "",
                             std::string_view root_attributes = "") {
  return std::string(R"~(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100" viewBox="0 0 100 100">)~") +
         "<metadata><quillmere" + std::string(root_attributes) + ">" + std::string(tags) + "</quillmere></metadata>" +
         std::string(drawing) + "</svg>";
}

}  // namespace quillmere_core::metadata::test
