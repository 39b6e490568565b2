#include "core/src/svg/raster/font_database.hpp"

#include <fontconfig/fontconfig.h>

#include <atomic>
#include <mutex>

#include "core/src/log/log.hpp"

namespace quillmere_core::svg {

namespace {

std::once_flag loaded_once;
std::shared_ptr<const FontDatabase> shared_database;
std::atomic<bool> loaded{false};

std::shared_ptr<const FontDatabase> load() {
  // The SVG library's text layout asks fontconfig's current configuration, so
  // the database is that configuration, built here once with every system font.
  FcInit();
  FcConfig* config = FcConfigReference(nullptr);
  std::size_t faces = 0;
  if (config != nullptr) {
    // Never rescan while drawing: the same text must give the same pixels for
    // the whole run, and the database is read-only once built.
    FcConfigSetRescanInterval(config, 0);
    if (FcFontSet* set = FcConfigGetFonts(config, FcSetSystem)) faces = static_cast<std::size_t>(set->nfont);
    // Kept for the life of the process: parses on any thread may lay out text.
  }
  log::debug("quillmere_core::svg::raster", "Loaded system fonts: {} faces", faces);
  return std::make_shared<const FontDatabase>(faces);
}

}  // namespace

std::shared_ptr<const FontDatabase> init_font_database() {
  std::call_once(loaded_once, [] {
    shared_database = load();
    loaded.store(true, std::memory_order_release);
  });
  return shared_database;
}

bool font_database_loaded() { return loaded.load(std::memory_order_acquire); }

}  // namespace quillmere_core::svg
