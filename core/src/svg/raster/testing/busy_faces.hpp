#pragma once
// For tests: faces that keep a raster child busy, so that a test can cancel,
// kill or count it in the middle of a drawing. Constants only.

#include <string>

namespace quillmere_core::svg::test_support {

// Drawn until the request's allowed time runs out.
inline const std::string hanging_face =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100"><filter id="f">)svg"
    R"svg(<feTurbulence baseFrequency="0.1" numOctaves="1000000"/></filter>)svg"
    R"svg(<rect width="50" height="50" filter="url(#f)"/></svg>)svg";

// About a second of drawing at 100 x 100 on an idle machine.
inline const std::string slow_face =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100"><filter id="f">)svg"
    R"svg(<feTurbulence baseFrequency="0.1" numOctaves="1500"/></filter>)svg"
    R"svg(<rect width="100" height="100" filter="url(#f)"/></svg>)svg";

}  // namespace quillmere_core::svg::test_support
