/*
 * Runs a parsed face drawing in a separate raster child and answers each LibraryTree query by
 * sending that child a request. parse_in_child takes a child, copies the document's source text
 * into shared memory and sends a Parse request; the Parsed answer gives the size and the font flag
 * that the ChildTree keeps. Every later operation goes through call, which holds the mutex so that
 * only one request is in flight, and which records the first transport failure so that each later
 * request returns the same text without contacting the child. Drawing requests pass the pixel map
 * through a shared-memory block whose descriptor travels with the request.
 */
#include "core/src/svg/raster/child_tree.hpp"

#include <algorithm>
#include <mutex>
#include <utility>

#include <fmt/format.h>

#include "core/src/svg/raster/raster_child.hpp"
#include "core/src/svg/raster/shared_memory.hpp"

namespace quillmere_core::svg {

namespace {

namespace protocol = raster_protocol;

// The error of a failed request: a cancel as it is (no stop of the library),
// anything else as the library's stop during the activity.
std::string stopped(std::string_view activity, std::string_view what) {
  // A cancel text comes back unchanged so callers can still recognise it with drawing_cancelled;
  // otherwise activity "drawing the face" with what "out of memory" gives library_stop_prefix
  // followed by "drawing the face: out of memory".
  if (drawing_cancelled(what)) return std::string(what);
  return fmt::format("{}{}: {}", library_stop_prefix, activity, what);
}

std::string element_activity(std::string_view verb, std::string_view id) {
  // For example, verb "measuring" with id "eye" gives "measuring element 'eye'".
  return fmt::format("{} element '{}'", verb, id);
}

// The error of a request the library refused, or of any answer that is not `Wanted`.
template <class Wanted>
std::expected<Wanted, std::string> wanted(protocol::Answer answer) {
  // A Refused answer yields the library's message as it is, with no stop prefix; for any other
  // alternative std::get either returns the Wanted value or throws std::bad_variant_access.
  if (auto* refusal = std::get_if<protocol::Refused>(&answer)) return std::unexpected(std::move(refusal->message));
  return std::move(std::get<Wanted>(answer));
}

class ChildTree final : public LibraryTree {
 public:
  ChildTree(TakenRasterChild child, CancelFlag cancel, const protocol::Parsed& parsed)
      : child_(std::move(child)), cancel_(std::move(cancel)), size_(parsed.size), has_fonts_(parsed.has_fonts) {}

  DrawingSize size() const override { return size_; }
  bool has_fonts() const override { return has_fonts_; }

  std::expected<void, std::string> render(PixelMap& map, const Transform& transform) override {
    return draw(protocol::Render{transform, map.width, map.height}, map, "drawing the face");
  }

  std::expected<std::optional<Rect>, std::string> drawing_box() override {
    return one_box(protocol::DrawingBox{}, "measuring the face");
  }

  std::expected<std::optional<Rect>, std::string> group_ink_box(std::string_view id) override {
    return one_box(protocol::GroupInkBox{std::string(id)}, element_activity("measuring", id));
  }

  std::expected<std::optional<Rect>, std::string> group_geometry_box(std::string_view id) override {
    return one_box(protocol::GroupGeometryBox{std::string(id)}, element_activity("measuring", id));
  }

  std::expected<std::vector<std::optional<Rect>>, std::string> element_geometry_boxes(
      std::span<const std::string_view> ids) override {
    // With no ids the child is not asked at all and an empty vector comes back, even after the
    // tree has recorded a failure.
    if (ids.empty()) return std::vector<std::optional<Rect>>{};
    protocol::ElementBoxes request;
    request.ids.assign(ids.begin(), ids.end());
    // One id is named in the activity and more are counted, so three ids give "measuring 3
    // elements".
    const std::string activity =
        ids.size() == 1 ? element_activity("measuring", ids[0]) : fmt::format("measuring {} elements", ids.size());
    // A descriptor of -1 and zero pixels: measuring sends no shared memory and gets the allowance
    // for zero pixels.
    auto answer = call(std::move(request), -1, 0, activity);
    if (!answer) return std::unexpected(answer.error());
    auto boxes = wanted<protocol::Boxes>(std::move(*answer));
    if (!boxes) return std::unexpected(boxes.error());
    return std::move(boxes->boxes);
  }

  std::expected<void, std::string> render_group_into_new_map(std::string_view id, PixelMap& map,
                                                             const Transform& transform) override {
    return draw(protocol::RenderGroup{std::string(id), transform, map.width, map.height}, map,
                element_activity("drawing", id));
  }

 private:
  std::expected<protocol::Answer, std::string> call(protocol::Request request, int descriptor, std::uint64_t pixels,
                                                    std::string_view activity) {
    // The allowed time starts when this thread's turn comes, inside the call.
    std::lock_guard lock(mutex_);
    // Once the child has stopped, the tree answers at once with the recorded text.
    if (failure_) return std::unexpected(*failure_);
    // The allowed time comes from raster_request_allowance on the pixel count; draw passes width ×
    // height, while measuring and parsing pass 0.
    auto answer = child_->call(request, descriptor, raster_request_allowance(pixels), cancel_);
    if (!answer) {
      // Only a failed call is recorded; a Refused answer arrives here as a good answer, so it does
      // not end the tree.
      failure_ = stopped(activity, answer.error());
      return std::unexpected(*failure_);
    }
    return answer;
  }

  std::expected<std::optional<Rect>, std::string> one_box(protocol::Request request, std::string_view activity) {
    auto answer = call(std::move(request), -1, 0, activity);
    if (!answer) return std::unexpected(answer.error());
    auto boxes = wanted<protocol::Boxes>(std::move(*answer));
    if (!boxes) return std::unexpected(boxes.error());
    // Single-element requests read the first box of the Boxes answer.
    return boxes->boxes.front();
  }

  // The map travels in shared memory; the whole drawing goes over what the map holds.
  std::expected<void, std::string> draw(protocol::Request request, PixelMap& map, std::string_view activity) {
    // The block is the size of the map, so the child's drawing is copied back byte for byte.
    auto memory = SharedMemory::create(map.bytes.size());
    if (!memory) return std::unexpected(stopped(activity, memory.error()));
    const std::span<std::uint8_t> shared = memory->bytes();
    // Only Render starts from the map's current pixels; for RenderGroup the map's bytes are not
    // copied into the block.
    if (std::holds_alternative<protocol::Render>(request))
      std::copy(map.bytes.begin(), map.bytes.end(), shared.begin());
    // The pixel count is multiplied in 64 bits, so 70000 × 70000 does not overflow as a 32-bit
    // product would.
    auto answer = call(std::move(request), memory->descriptor(), std::uint64_t{map.width} * map.height, activity);
    if (!answer) return std::unexpected(answer.error());
    auto drawn = wanted<protocol::Drawn>(std::move(*answer));
    if (!drawn) return std::unexpected(drawn.error());
    // The map is overwritten only after a Drawn answer; on any error it keeps the bytes it had.
    std::copy(shared.begin(), shared.end(), map.bytes.begin());
    return {};
  }

  std::mutex mutex_;  // one request at a time
  // Owned for the tree's whole life; every request reaches the child only through call.
  TakenRasterChild child_;
  CancelFlag cancel_;
  // Set by the first failed call; from then on call returns it without touching the child.
  std::optional<std::string> failure_;
  DrawingSize size_;
  bool has_fonts_;
};

}  // namespace

std::expected<std::unique_ptr<LibraryTree>, std::string> parse_in_child(const xml::Document& document,
                                                                        RasterPlace place, const CancelFlag& cancel) {
  constexpr std::string_view activity = "reading the face";
  auto child = take_raster_child(place, cancel);
  // A cancel while waiting for a child is returned as it is; any other failure to get one becomes
  // a library stop worded "could not be started: REASON".
  if (!child && drawing_cancelled(child.error())) return std::unexpected(child.error());
  if (!child) return std::unexpected(stopped(activity, fmt::format("could not be started: {}", child.error())));
  const std::string_view text = document.source();
  // At least one byte is requested, so an empty source still gets a block; the Parse request
  // carries the block's size rather than the text's.
  auto memory = SharedMemory::create(std::max<std::size_t>(text.size(), 1));
  if (!memory) return std::unexpected(stopped(activity, memory.error()));
  std::copy(text.begin(), text.end(), memory->bytes().begin());
  // Parsing calls the child directly instead of going through ChildTree::call, because there is no
  // tree yet to record a failure; it gets the zero-pixel allowance.
  auto answer = (*child)->call(protocol::Parse{memory->bytes().size()}, memory->descriptor(),
                               raster_request_allowance(0), cancel);
  if (!answer) return std::unexpected(stopped(activity, answer.error()));
  auto parsed = wanted<protocol::Parsed>(std::move(*answer));
  if (!parsed) return std::unexpected(parsed.error());
  // The tree keeps its own copy of the cancel flag, so later requests stop on the same flag as the
  // parse did.
  return std::make_unique<ChildTree>(std::move(*child), cancel, *parsed);
}

}  // namespace quillmere_core::svg
