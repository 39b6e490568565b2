/*
 * Tests face-kind detection by the ending of the name. Also tests that open_face keeps the path as
 * typed and logs the kind it detected.
 */
#include "core/src/view/face.hpp"

#include <gtest/gtest.h>

#include "core/src/log/log.hpp"
#include "core/src/log/testing/log_line.hpp"

namespace quillmere_core::view {
namespace {

using log::test_support::log_line;
using ::testing::ElementsAre;

TEST(DetectFaceKind, RecognisesEndingsWhateverTheirCase) {
  struct Case {
    const char* name;
    FaceKind kind;
  };
  // Only the end of the whole name counts, so "dir.json/face.Svg" is SVG. A bare ".svg" is
  // accepted because it is exactly the ending. A name whose leading bytes lie outside ASCII still
  // matches on its ASCII ending.
  const Case cases[] = {
      {"clock.svg", FaceKind::Svg},         {"clock.SVG", FaceKind::Svg},       {".svg", FaceKind::Svg},
      {"dir.json/face.Svg", FaceKind::Svg}, {"old.swf", FaceKind::Swf},         {"a.JSON", FaceKind::Lottie},
      {"x.Lottie", FaceKind::Lottie},       {"\xc3\x84hre.svg", FaceKind::Svg},
  };
  for (const auto& c : cases) {
    auto kind = detect_face_kind(c.name);
    ASSERT_TRUE(kind.has_value()) << c.name;
    EXPECT_EQ(*kind, c.kind) << c.name;
  }
}

TEST(DetectFaceKind, RefusesOtherNamesWithTheNameAsTyped) {
  // "svg" and "json" lack the dot. "FACE.SVGZ" and "clock.svg.bak" have the letters but not at the
  // end. The empty name is shorter than any ending. Each error repeats the name unchanged.
  for (const char* name : {"svg", "face.txt", "", "FACE.SVGZ", "clock.svg.bak", "json"}) {
    auto kind = detect_face_kind(name);
    ASSERT_FALSE(kind.has_value()) << name;
    EXPECT_EQ(kind.error(), std::string("Unsupported file format: ") + name + ". Supported: .svg, .swf, .json");
  }
}

TEST(OpenFace, KeepsThePathAndLogsTheKind) {
  log::LogCapture capture;
  auto face = open_face("faces/Old.SWF");
  ASSERT_TRUE(face.has_value());
  EXPECT_EQ(face->kind, FaceKind::Swf);
  EXPECT_EQ(std::get<FileSource>(face->source).path, "faces/Old.SWF");
  EXPECT_THAT(capture.lines(),
              ElementsAre(log_line(log::Level::Info, "quillmere_core::view", "Detected format: SWF Flash Animation")));

  EXPECT_EQ(open_face("face.png").error(), "Unsupported file format: face.png. Supported: .svg, .swf, .json");
}

}  // namespace
}  // namespace quillmere_core::view
