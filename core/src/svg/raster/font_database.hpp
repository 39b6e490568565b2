#pragma once

#include <cstddef>
#include <memory>

namespace quillmere_core::svg {

// The system fonts, loaded once per process and only read afterwards. Text in a
// drawing is laid out by the SVG library through fontconfig, which this holds.
class FontDatabase {
 public:
  explicit FontDatabase(std::size_t face_count) : face_count_(face_count) {}
  std::size_t face_count() const { return face_count_; }

 private:
  std::size_t face_count_;
};

// Loads the system fonts on the first call (later callers wait for it and then
// share the same database) and logs how many faces were found: at debug level,
// "Loaded system fonts: N faces". A raster child has no log (its logger is
// off); it tells the count in its answer, and the program logs the same line.
std::shared_ptr<const FontDatabase> init_font_database();

// True when some call has loaded the fonts already (tests check that drawings
// without text never do).
bool font_database_loaded();

}  // namespace quillmere_core::svg
