/*
 * Reckons how many bytes the layer texts of one cut will take, from byte ranges alone, and words
 * the refusal when that exceeds a limit. `drawables_within` finds the run of drawables in a window
 * with two binary searches, and the text builder uses the same function, so both agree on each
 * window's run. `layer_text_bytes` first keeps only the outer removed ranges, then prefix-sums
 * each drawable's size net of the removed ranges inside it, so each window costs one search plus a
 * subtraction.
 */
#include "core/src/svg/layer_text_budget.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/src/svg/memory_size.hpp"

namespace quillmere_core::svg {

std::span<const xml::ByteRange> drawables_within(const std::vector<xml::ByteRange>& drawables, xml::ByteRange window) {
  // The drawables are sorted and disjoint, so their starts and ends rise together and both
  // predicates split the vector in two; this finds the first drawable starting at or after the
  // window's start.
  const auto first =
      std::ranges::partition_point(drawables, [&](const xml::ByteRange& d) { return d.start < window.start; });
  const auto last =
      std::partition_point(first, drawables.end(), [&](const xml::ByteRange& d) { return d.end <= window.end; });
  return {first, last};
}

std::uint64_t layer_text_bytes(std::size_t text_size, const std::vector<xml::ByteRange>& removed,
                               const std::vector<xml::ByteRange>& drawables,
                               const std::vector<xml::ByteRange>& windows) {
  // The removed ranges the copy leaves out, each nested one falling inside an outer one.
  std::vector<xml::ByteRange> outer;
  std::size_t pos = 0;
  for (const xml::ByteRange& r : removed) {
    // A range starting before `pos` lies inside the last outer range, since element ranges nest or
    // are apart; counting it as well would subtract its bytes twice.
    if (r.start < pos) continue;
    outer.push_back(r);
    pos = r.end;
  }
  std::uint64_t removed_bytes = 0;
  for (const xml::ByteRange& r : outer) removed_bytes += r.end - r.start;

  // What leaving a drawable out takes away beyond the removed ranges inside it;
  // running sums, since the drawables of one window follow each other.
  std::vector<std::uint64_t> net_before(drawables.size() + 1, 0);
  std::size_t next_outer = 0;
  for (std::size_t i = 0; i < drawables.size(); ++i) {
    const xml::ByteRange d = drawables[i];
    std::uint64_t net = d.end - d.start;
    while (next_outer < outer.size() && outer[next_outer].start < d.start) ++next_outer;
    // Removed ranges inside `d` are taken off its size, because they are already left out of every
    // text and must not be counted again.
    while (next_outer < outer.size() && outer[next_outer].end <= d.end) {
      net -= outer[next_outer].end - outer[next_outer].start;
      ++next_outer;
    }
    // `net_before[i]` holds the net bytes of drawables 0 to i−1, so a run's bytes are the
    // difference of two entries.
    net_before[i + 1] = net_before[i] + net;
  }
  const std::uint64_t all_drawables = net_before.back();

  std::uint64_t total = 0;
  for (std::size_t k = 0; k < windows.size(); ++k) {
    const auto run = drawables_within(drawables, windows[k]);
    // A later window with no drawables gets no text, matching the builder; the first window always
    // makes one.
    if (k != 0 && run.empty()) continue;
    const auto first = static_cast<std::size_t>(run.data() - drawables.data());
    const std::uint64_t inside = net_before[first + run.size()] - net_before[first];
    // Each text is the whole text minus the removed bytes minus the drawables outside its run:
    // with text 100, removed 10, all drawables 30 and 12 inside the run, the text has 100 − 10 −
    // 18 = 72 bytes.
    total += text_size - removed_bytes - (all_drawables - inside);
  }
  return total;
}

std::string layer_text_refusal(std::uint64_t needed, std::uint64_t limit) {
  return fmt::format("The face needs {} of layer text; the limit is {}", format_memory_size(needed),
                     format_memory_size(limit));
}

}  // namespace quillmere_core::svg
