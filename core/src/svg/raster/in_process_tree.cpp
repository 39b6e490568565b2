#include "core/src/svg/raster/in_process_tree.hpp"

#include <librsvg/rsvg.h>
#include <malloc.h>

#include <list>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/src/svg/raster/cairo_pixels.hpp"
#include "core/src/svg/raster/font_database.hpp"
#include "core/src/svg/raster/group_isolation.hpp"

namespace quillmere_core::svg {

namespace {

struct HandleRelease {
  void operator()(RsvgHandle* handle) const { g_object_unref(handle); }
};
using Handle = std::unique_ptr<RsvgHandle, HandleRelease>;

// Filters allocate and free large scratch buffers for every primitive; glibc
// hands big blocks back to the system each time, which made a drop shadow
// thirty times slower. Keeping them in the heap costs nothing but address space.
void keep_large_blocks_in_heap() {
  static std::once_flag once;
  std::call_once(once, [] {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
  });
}

// The library's messages may end in blank lines.
std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return text;
}

std::string error_text(GError* error, std::string_view fallback) {
  std::string message = error != nullptr ? error->message : std::string(fallback);
  g_clear_error(&error);
  return trimmed(std::move(message));
}

std::expected<Handle, std::string> new_handle(std::string_view text) {
  GError* error = nullptr;
  // No base file: the library then loads no external image or document.
  RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(text.data()), text.size(), &error);
  if (handle == nullptr) return std::unexpected(error_text(error, "the SVG library refused the drawing"));
  rsvg_handle_set_dpi(handle, 96.0);
  return Handle(handle);
}

DrawingSize resolve_size(RsvgHandle* handle) {
  gdouble width = 0, height = 0;
  if (rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height)) {
    return {static_cast<float>(width), static_cast<float>(height)};
  }
  gboolean has_width = FALSE, has_height = FALSE, has_view_box = FALSE;
  RsvgLength length_width{}, length_height{};
  RsvgRectangle view_box{};
  rsvg_handle_get_intrinsic_dimensions(handle, &has_width, &length_width, &has_height, &length_height, &has_view_box,
                                       &view_box);
  if (has_view_box) return {static_cast<float>(view_box.width), static_cast<float>(view_box.height)};
  // Neither an absolute size nor a viewBox: the drawing reaches as far as it draws.
  RsvgRectangle ink{}, logical{};
  if (rsvg_handle_get_geometry_for_element(handle, nullptr, &ink, &logical, nullptr)) {
    return {static_cast<float>(std::max(0.0, ink.x + ink.width)),
            static_cast<float>(std::max(0.0, ink.y + ink.height))};
  }
  return {0, 0};
}

void set_transform(cairo_t* cr, const Transform& t) {
  cairo_matrix_t matrix;
  cairo_matrix_init(&matrix, t.a, t.b, t.c, t.d, t.e, t.f);
  cairo_set_matrix(cr, &matrix);
}

std::optional<Rect> to_rect(const RsvgRectangle& r) {
  return Rect{static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.x + r.width),
              static_cast<float>(r.y + r.height)};
}

// The box of drawn geometry. A vertical or horizontal line still has a middle;
// only nothing at all has no box.
std::optional<Rect> geometry_box(const RsvgRectangle& logical) {
  if (logical.width <= 0 && logical.height <= 0) return std::nullopt;
  return to_rect(logical);
}

// A text in which one element can be drawn alone, with the id it has there.
struct Variant {
  std::vector<std::size_t> key;
  Handle handle;
  std::string layer;
};

// The handles of one thread: the drawing as it is, and a few texts in which one
// element can be drawn alone, most recently used first.
struct ThreadHandles {
  static constexpr std::size_t kept_variants = 8;
  Handle primary;
  std::list<Variant> variants;
};

// A handle and the "#id" under which it draws an element alone.
struct ElementHandle {
  RsvgHandle* handle;
  std::string layer;
};

std::expected<void, std::string> draw(PixelMap& map, const Transform& transform, auto&& paint) {
  cairo_surface_t* surface = cairo_surface_over(map);
  cairo_t* cr = cairo_create(surface);
  set_transform(cr, transform);
  GError* error = nullptr;
  const bool drawn = paint(cr, &error);
  const cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);
  pixels_from_cairo(map);
  if (!drawn) return std::unexpected(error_text(error, "the SVG library could not draw"));
  if (status != CAIRO_STATUS_SUCCESS) return std::unexpected(std::string(cairo_status_to_string(status)));
  return {};
}

class InProcessTree final : public LibraryTree {
 public:
  InProcessTree(const xml::Document& document, Handle first) : document_(document) {
    size_ = resolve_size(first.get());
    auto own = std::make_unique<ThreadHandles>();
    own->primary = std::move(first);
    threads_.emplace(std::this_thread::get_id(), std::move(own));
  }

  void attach_fonts(std::shared_ptr<const FontDatabase> fonts) { fonts_ = std::move(fonts); }

  DrawingSize size() const override { return size_; }
  bool has_fonts() const override { return fonts_ != nullptr; }

  std::expected<void, std::string> render(PixelMap& map, const Transform& transform) override {
    auto own = handles();
    if (!own) return std::unexpected(own.error());
    RsvgHandle* handle = (*own)->primary.get();
    const RsvgRectangle port = viewport();
    pixels_to_cairo(map);
    return draw(map, transform, [&](cairo_t* cr, GError** error) {
      return rsvg_handle_render_document(handle, cr, &port, error) != FALSE;
    });
  }

  std::expected<std::optional<Rect>, std::string> drawing_box() override {
    auto own = handles();
    if (!own) return std::nullopt;
    const RsvgRectangle port = viewport();
    RsvgRectangle ink{}, logical{};
    if (!rsvg_handle_get_geometry_for_layer((*own)->primary.get(), nullptr, &port, &ink, &logical, nullptr)) {
      return std::nullopt;
    }
    return geometry_box(logical);
  }

  std::expected<std::optional<Rect>, std::string> group_ink_box(std::string_view id) override {
    auto box = group_geometry(id);
    if (!box || box->first.width <= 0 || box->first.height <= 0) return std::nullopt;
    return to_rect(box->first);
  }

  std::expected<std::optional<Rect>, std::string> group_geometry_box(std::string_view id) override {
    auto box = group_geometry(id);
    if (!box) return std::nullopt;
    return geometry_box(box->second);
  }

  std::expected<std::vector<std::optional<Rect>>, std::string> element_geometry_boxes(
      std::span<const std::string_view> ids) override {
    std::vector<std::optional<Rect>> boxes(ids.size());
    DrawnElements drawn = find_drawn_elements(document_, ids);
    // The library looks an id up by its first element, drawn or not: where the
    // face's own tags carry the ids first, one text in which they do not serves
    // every id, rather than a text of its own for each.
    Handle variant;
    RsvgHandle* handle = nullptr;
    if (drawn.text.empty()) {
      auto own = handles();
      if (!own) return boxes;
      handle = (*own)->primary.get();
    } else {
      auto parsed = new_handle(drawn.text);
      if (!parsed) return boxes;
      variant = std::move(*parsed);
      handle = variant.get();
    }
    for (std::size_t i = 0; i < ids.size(); ++i) {
      if (!drawn.nodes[i]) continue;
      auto box = geometry(ElementHandle{handle, fmt::format("#{}", ids[i])});
      if (box) boxes[i] = geometry_box(box->second);
    }
    return boxes;
  }

  std::expected<void, std::string> render_group_into_new_map(std::string_view id, PixelMap& map,
                                                             const Transform& transform) override {
    auto element = group_handle(id);
    if (!element) return std::unexpected(element.error());
    const RsvgRectangle port = viewport();
    return draw(map, transform, [&](cairo_t* cr, GError** error) {
      return rsvg_handle_render_layer(element->handle, cr, element->layer.c_str(), &port, error) != FALSE;
    });
  }

 private:
  RsvgRectangle viewport() const { return {0, 0, size_.width, size_.height}; }

  // This thread's handles; only this thread ever touches them.
  std::expected<ThreadHandles*, std::string> handles() {
    std::lock_guard lock(mutex_);
    auto& slot = threads_[std::this_thread::get_id()];
    if (!slot) {
      auto handle = new_handle(document_.source());
      if (!handle) {
        threads_.erase(std::this_thread::get_id());
        return std::unexpected(handle.error());
      }
      slot = std::make_unique<ThreadHandles>();
      slot->primary = std::move(*handle);
    }
    return slot.get();
  }

  std::expected<ElementHandle, std::string> group_handle(std::string_view id) {
    auto node = find_group_node(document_, id);
    if (!node) return std::unexpected(node.error());
    return node_handle(*node);
  }

  // A handle in which the element is found by its layer id and its ancestors'
  // effects are off.
  std::expected<ElementHandle, std::string> node_handle(std::size_t node) {
    auto own = handles();
    if (!own) return std::unexpected(own.error());
    IsolatedGroupText isolated = isolate_group(document_, node);
    if (isolated.key.empty()) return ElementHandle{(*own)->primary.get(), fmt::format("#{}", isolated.layer_id)};
    auto& variants = (*own)->variants;
    for (auto it = variants.begin(); it != variants.end(); ++it) {
      if (it->key == isolated.key) {
        variants.splice(variants.begin(), variants, it);
        return ElementHandle{variants.front().handle.get(), variants.front().layer};
      }
    }
    auto handle = new_handle(isolated.text);
    if (!handle) return std::unexpected(handle.error());
    variants.push_front(Variant{std::move(isolated.key), std::move(*handle), fmt::format("#{}", isolated.layer_id)});
    if (variants.size() > ThreadHandles::kept_variants) variants.pop_back();
    return ElementHandle{variants.front().handle.get(), variants.front().layer};
  }

  std::expected<std::pair<RsvgRectangle, RsvgRectangle>, std::string> geometry(const ElementHandle& element) {
    const RsvgRectangle port = viewport();
    RsvgRectangle ink{}, logical{};
    GError* error = nullptr;
    if (!rsvg_handle_get_geometry_for_layer(element.handle, element.layer.c_str(), &port, &ink, &logical, &error)) {
      return std::unexpected(error_text(error, "the SVG library has no box for the element"));
    }
    return std::pair{ink, logical};
  }

  std::expected<std::pair<RsvgRectangle, RsvgRectangle>, std::string> group_geometry(std::string_view id) {
    auto element = group_handle(id);
    if (!element) return std::unexpected(element.error());
    return geometry(*element);
  }

  const xml::Document& document_;
  DrawingSize size_;
  std::shared_ptr<const FontDatabase> fonts_;
  std::mutex mutex_;
  std::unordered_map<std::thread::id, std::unique_ptr<ThreadHandles>> threads_;
};

}  // namespace

std::expected<std::unique_ptr<LibraryTree>, std::string> parse_in_process(const xml::Document& document) {
  keep_large_blocks_in_heap();
  const std::string_view source = document.source();
  std::shared_ptr<const FontDatabase> fonts;
  if (source.find("<text") != std::string_view::npos || source.find("<tspan") != std::string_view::npos) {
    fonts = init_font_database();
  }
  auto handle = new_handle(source);
  if (!handle) return std::unexpected(handle.error());
  auto tree = std::make_unique<InProcessTree>(document, std::move(*handle));
  tree->attach_fonts(std::move(fonts));
  return tree;
}

}  // namespace quillmere_core::svg
