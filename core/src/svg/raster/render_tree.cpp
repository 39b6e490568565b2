/*
 * Keeps a parsed drawing as two halves: the XML document, held in this process, answers group and
 * element lookups, and a library tree, built either in a raster child or in this process, does the
 * drawing and box measuring. parse_svg_tree builds the document first and then the library tree
 * from it. RenderTree's methods mostly forward to the library tree. element_geometry_boxes and the
 * group checks consult the document first, so the library only sees ids that name something drawn.
 * The site setting below is a separate process-wide value held in an atomic.
 */
#include "core/src/svg/raster/render_tree.hpp"

#include <atomic>
#include <utility>

#include "core/src/svg/raster/child_tree.hpp"
#include "core/src/svg/raster/group_isolation.hpp"
#include "core/src/svg/raster/in_process_tree.hpp"
#include "core/src/svg/raster/library_tree.hpp"
#include "core/src/svg/xml/document.hpp"

namespace quillmere_core::svg {

namespace {

// Process-wide value, RasterChild until set; relaxed order only makes each load see some stored
// value, with no ordering against other memory.
std::atomic<LibrarySite> face_site{LibrarySite::RasterChild};

}  // namespace

LibrarySite face_library_site() { return face_site.load(std::memory_order_relaxed); }
void set_face_library_site(LibrarySite site) { face_site.store(site, std::memory_order_relaxed); }

// The document is the XML reader's, in this process wherever the library runs:
// group lookups are ours. The library's tree refers to it, so it goes last.
struct RenderTree::Impl {
  xml::Document document;
  // Stays null from the constructor until parse_svg_tree assigns the tree it built from
  // `document`.
  std::unique_ptr<LibraryTree> library;

  explicit Impl(xml::Document parsed) : document(std::move(parsed)) {}
};

RenderTree::RenderTree(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
RenderTree::RenderTree(RenderTree&&) noexcept = default;
RenderTree& RenderTree::operator=(RenderTree&&) noexcept = default;
RenderTree::~RenderTree() = default;

DrawingSize RenderTree::size() const { return impl_->library->size(); }
std::string_view RenderTree::text() const { return impl_->document.source(); }
bool RenderTree::has_fonts() const { return impl_->library->has_fonts(); }

std::expected<void, std::string> RenderTree::render(PixelMap& map, const Transform& transform) const {
  return impl_->library->render(map, transform);
}

std::expected<std::optional<Rect>, std::string> RenderTree::drawing_box() const {
  return impl_->library->drawing_box();
}

std::expected<void, std::string> RenderTree::check_group(std::string_view id) const {
  auto node = find_group_node(impl_->document, id);
  if (!node) return std::unexpected(node.error());
  return {};
}

std::expected<std::optional<Rect>, std::string> RenderTree::group_ink_box(std::string_view id) const {
  return impl_->library->group_ink_box(id);
}

bool RenderTree::group_may_spread(std::string_view id) const {
  // An id that names no group gives false rather than an error.
  auto node = find_group_node(impl_->document, id);
  return node && svg::group_may_spread(impl_->document, *node);
}

std::expected<std::optional<Rect>, std::string> RenderTree::group_geometry_box(std::string_view id) const {
  return impl_->library->group_geometry_box(id);
}

std::expected<std::optional<Rect>, std::string> RenderTree::element_geometry_box(std::string_view id) const {
  // A span of one id; front() is safe because the result holds exactly ids.size() entries, here
  // one.
  auto boxes = element_geometry_boxes(std::span(&id, 1));
  if (!boxes) return std::unexpected(boxes.error());
  return boxes->front();
}

std::expected<std::vector<std::optional<Rect>>, std::string> RenderTree::element_geometry_boxes(
    std::span<const std::string_view> ids) const {
  // Ids that name no drawn element are never the library's business.
  DrawnElements drawn = find_drawn_elements(impl_->document, ids);
  // Only ids with a drawn node go to the library, in their original order. For ids {a, b, c} with
  // only a and c drawn, asked is {a, c}; found[0] fills boxes[0] and found[1] fills boxes[2], and
  // b stays none.
  std::vector<std::string_view> asked;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (drawn.nodes[i]) asked.push_back(ids[i]);
  }
  std::vector<std::optional<Rect>> boxes(ids.size());
  // With nothing drawn, every entry is none and the library is never asked.
  if (asked.empty()) return boxes;
  auto found = impl_->library->element_geometry_boxes(asked);
  if (!found) return std::unexpected(found.error());
  std::size_t next = 0;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (drawn.nodes[i]) boxes[i] = (*found)[next++];
  }
  return boxes;
}

std::expected<void, std::string> RenderTree::render_group_into_new_map(std::string_view id, PixelMap& map,
                                                                       const Transform& transform) const {
  // The document lookup runs first, so a missing id or a non-group gives its own message before
  // the library is reached.
  if (auto found = check_group(id); !found) return found;
  return impl_->library->render_group_into_new_map(id, map, transform);
}

bool library_stopped(std::string_view error) { return error.starts_with(library_stop_prefix); }

std::expected<RenderTree, std::string> parse_svg_tree(std::string_view text, RasterCall call) {
  // The XML reader goes first: it refuses what the SVG library should never see
  // (entity bombs, absurd nesting) and gives the element index for group lookups.
  auto document = xml::Document::parse(text);
  if (!document) return std::unexpected(document.error());
  auto impl = std::make_unique<RenderTree::Impl>(std::move(*document));
  // The site comes from the call's own terms; face_site is not read here.
  auto library = call.site == LibrarySite::RasterChild ? parse_in_child(impl->document, call.place, call.cancel)
                                                       : parse_in_process(impl->document);
  if (!library) return std::unexpected(library.error());
  impl->library = std::move(*library);
  return RenderTree(std::move(impl));
}

}  // namespace quillmere_core::svg
