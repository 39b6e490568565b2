/*
 * Turns requests and answers into payload bytes and back. A Writer appends fields little-endian,
 * tag byte first, in the order each encode lambda sets. decode_request and decode_answer read the
 * same fields in the same order through a Reader. The Reader keeps the first fault and gives zeros
 * afterwards, so a switch case can read on without checking each field; finish then reports the
 * fault or any leftover bytes. descriptor_bytes and answer_fits check a request's descriptor size
 * and whether an answer suits the request, working on values that are already decoded.
 */
#include "core/src/svg/raster/raster_protocol.hpp"

#include <bit>
#include <cstring>
#include <string_view>
#include <type_traits>

#include <fmt/format.h>

namespace quillmere_core::svg::raster_protocol {

namespace {

// Tags of the payload's first byte.
enum class Tag : std::uint8_t {
  // Requests count from 1 and answers from 101, so an answer payload fed to decode_request (or the
  // reverse) hits the default case instead of decoding as some other message.
  Parse = 1,
  Render,
  RenderGroup,
  DrawingBox,
  GroupInkBox,
  GroupGeometryBox,
  ElementBoxes,
  Parsed = 101,
  Drawn,
  Boxes,
  Refused,
  OutOfMemory,
};

// Builds one payload in memory; take hands the buffer over, after which the Writer is spent.
class Writer {
 public:
  void tag(Tag t) { u8(static_cast<std::uint8_t>(t)); }
  void u8(std::uint8_t v) { bytes_.push_back(v); }
  void u32(std::uint32_t v) { little(v); }
  void u64(std::uint64_t v) { little(v); }
  // Floating values travel as their raw bits in the same little-endian order, so the reader gets
  // back exactly the bits written, NaN and infinities included.
  void f32(float v) { little(std::bit_cast<std::uint32_t>(v)); }
  void f64(double v) { little(std::bit_cast<std::uint64_t>(v)); }
  // A text is a 32-bit byte count followed by its bytes, with no terminator; the reader refuses
  // counts above max_text_bytes.
  void text(std::string_view s) {
    u32(static_cast<std::uint32_t>(s.size()));
    bytes_.insert(bytes_.end(), s.begin(), s.end());
  }
  void transform(const Transform& t) {
    for (double v : {t.a, t.b, t.c, t.d, t.e, t.f}) f64(v);
  }
  // An optional box is a presence byte, 0 or 1, followed by four floats only when present: 1 or 17
  // bytes in all.
  void rect(const std::optional<Rect>& r) {
    u8(r ? 1 : 0);
    if (r) {
      for (float v : {r->left, r->top, r->right, r->bottom}) f32(v);
    }
  }
  std::vector<std::uint8_t> take() { return std::move(bytes_); }

 private:
  template <class T>
  void little(T v) {
    // Shifts out the lowest byte first, so the order is little-endian whatever the host:
    // 0x01020304 becomes 04 03 02 01.
    for (std::size_t i = 0; i < sizeof(T); ++i) bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  std::vector<std::uint8_t> bytes_;
};

// Reads what a Writer wrote; the first fault is kept and every later read gives zero.
class Reader {
 public:
  // Holds only a view: the payload must outlive the Reader; at_ counts the bytes consumed so far.
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::uint8_t u8() { return little<std::uint8_t>(); }
  std::uint32_t u32() { return little<std::uint32_t>(); }
  std::uint64_t u64() { return little<std::uint64_t>(); }
  float f32() { return std::bit_cast<float>(little<std::uint32_t>()); }
  double f64() { return std::bit_cast<double>(little<std::uint64_t>()); }
  std::string text() {
    const std::uint32_t size = u32();
    // The limit is checked before take, so a huge declared size is reported as too long rather
    // than as a message that ends early.
    if (size > max_text_bytes) return fail("a text is longer than the limit"), std::string();
    if (!take(size)) return {};
    // take has already advanced at_ past the text, hence the start at at_ - size.
    return std::string(reinterpret_cast<const char*>(bytes_.data() + at_ - size), size);
  }
  Transform transform() {
    Transform t;
    for (double* v : {&t.a, &t.b, &t.c, &t.d, &t.e, &t.f}) *v = f64();
    return t;
  }
  std::optional<Rect> rect() {
    const std::uint8_t present = u8();
    if (present > 1) return fail("a box is neither there nor absent"), std::nullopt;
    if (present == 0) return std::nullopt;
    Rect r;
    for (float* v : {&r.left, &r.top, &r.right, &r.bottom}) *v = f32();
    return r;
  }
  // A count of items that take at least `least_bytes` each: never more than the bytes left allow.
  std::uint32_t count(std::size_t least_bytes) {
    const std::uint32_t n = u32();
    // Dividing the bytes left instead of multiplying n cannot overflow. With 10 bytes left and
    // least_bytes 4, at most 2 items pass, so the caller's resize never allocates for more items
    // than the payload could hold.
    if (n > (bytes_.size() - at_) / least_bytes) return fail("a count is larger than the message"), 0;
    return n;
  }
  void fail(std::string why) {
    // Only the first fault is kept; it is the one the decode reports.
    if (!error_) error_ = std::move(why);
  }
  std::expected<void, std::string> finish() {
    // A read with no fault that did not use every byte is still an error, e.g. "3 bytes are left
    // over".
    if (!error_ && at_ != bytes_.size()) fail(fmt::format("{} bytes are left over", bytes_.size() - at_));
    if (error_) return std::unexpected(*error_);
    return {};
  }

 private:
  // After any fault it refuses everything, which is what makes every later read return zero.
  bool take(std::size_t n) {
    if (error_) return false;
    // Compares the bytes left with n instead of at_ + n with the size, so a large n cannot wrap
    // around.
    if (bytes_.size() - at_ < n) {
      fail("the message ends early");
      return false;
    }
    at_ += n;
    return true;
  }
  template <class T>
  T little() {
    if (!take(sizeof(T))) return 0;
    T v = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
      v |= static_cast<T>(static_cast<T>(bytes_[at_ - sizeof(T) + i]) << (8 * i));
    return v;
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
  std::optional<std::string> error_;
};

// Joins the lambdas into one visitor for std::visit; a variant alternative without a lambda fails
// to compile.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

}  // namespace

std::vector<std::uint8_t> encode(const Envelope& envelope) {
  Writer w;
  std::visit(Overloaded{
                 [&](const Parse& r) {
                   w.tag(Tag::Parse);
                   w.u64(r.text_bytes);
                 },
                 [&](const Render& r) {
                   w.tag(Tag::Render);
                   w.transform(r.transform);
                   w.u32(r.width);
                   w.u32(r.height);
                 },
                 [&](const RenderGroup& r) {
                   w.tag(Tag::RenderGroup);
                   w.text(r.id);
                   w.transform(r.transform);
                   w.u32(r.width);
                   w.u32(r.height);
                 },
                 [&](const DrawingBox&) { w.tag(Tag::DrawingBox); },
                 [&](const GroupInkBox& r) {
                   w.tag(Tag::GroupInkBox);
                   w.text(r.id);
                 },
                 [&](const GroupGeometryBox& r) {
                   w.tag(Tag::GroupGeometryBox);
                   w.text(r.id);
                 },
                 [&](const ElementBoxes& r) {
                   w.tag(Tag::ElementBoxes);
                   w.u32(static_cast<std::uint32_t>(r.ids.size()));
                   for (const std::string& id : r.ids) w.text(id);
                 },
             },
             envelope.request);
  // The CPU budget comes last, after the request's fields, which is where decode_request reads it.
  w.u32(envelope.cpu_seconds);
  return w.take();
}

std::vector<std::uint8_t> encode(const Answer& answer) {
  Writer w;
  std::visit(Overloaded{
                 [&](const Parsed& a) {
                   w.tag(Tag::Parsed);
                   w.f32(a.size.width);
                   w.f32(a.size.height);
                   w.u8(a.has_fonts ? 1 : 0);
                   w.u8(a.fonts_loaded ? 1 : 0);
                   // The count follows only when the presence byte is 1: five faces give 01 05 00
                   // 00 00, no count gives 00.
                   if (a.fonts_loaded) w.u32(*a.fonts_loaded);
                 },
                 [&](const Drawn&) { w.tag(Tag::Drawn); },
                 [&](const Boxes& a) {
                   w.tag(Tag::Boxes);
                   w.u32(static_cast<std::uint32_t>(a.boxes.size()));
                   for (const auto& box : a.boxes) w.rect(box);
                 },
                 [&](const Refused& a) {
                   w.tag(Tag::Refused);
                   // Cut to max_text_bytes so that decode_answer's text limit does not reject a
                   // long library message.
                   w.text(std::string_view(a.message).substr(0, max_text_bytes));
                 },
                 [&](const OutOfMemory&) { w.tag(Tag::OutOfMemory); },
             },
             answer);
  return w.take();
}

std::expected<Envelope, std::string> decode_request(std::span<const std::uint8_t> payload) {
  Reader r(payload);
  Envelope envelope;
  // An unknown tag, answer tags included, ends the decode at once. An empty payload reads 0, which
  // is no tag, and ends here too.
  switch (static_cast<Tag>(r.u8())) {
    case Tag::Parse: envelope.request = Parse{r.u64()}; break;
    case Tag::Render: {
      Render render;
      render.transform = r.transform();
      render.width = r.u32();
      render.height = r.u32();
      envelope.request = render;
      break;
    }
    case Tag::RenderGroup: {
      RenderGroup render;
      render.id = r.text();
      render.transform = r.transform();
      render.width = r.u32();
      render.height = r.u32();
      envelope.request = std::move(render);
      break;
    }
    case Tag::DrawingBox: envelope.request = DrawingBox{}; break;
    case Tag::GroupInkBox: envelope.request = GroupInkBox{r.text()}; break;
    case Tag::GroupGeometryBox: envelope.request = GroupGeometryBox{r.text()}; break;
    case Tag::ElementBoxes: {
      ElementBoxes boxes;
      // Each id costs at least its 4-byte length, hence count(4); after a fault count gives 0 and
      // the list stays empty.
      boxes.ids.resize(r.count(4));
      for (std::string& id : boxes.ids) id = r.text();
      envelope.request = std::move(boxes);
      break;
    }
    default: return std::unexpected(std::string("not a request"));
  }
  envelope.cpu_seconds = r.u32();
  if (auto done = r.finish(); !done) return std::unexpected(done.error());
  return envelope;
}

std::expected<Answer, std::string> decode_answer(std::span<const std::uint8_t> payload) {
  Reader r(payload);
  Answer answer;
  switch (static_cast<Tag>(r.u8())) {
    case Tag::Parsed: {
      Parsed parsed;
      parsed.size.width = r.f32();
      parsed.size.height = r.f32();
      const std::uint8_t fonts = r.u8();
      // A flag byte other than 0 or 1 records a fault, but decoding goes on and finish reports it.
      if (fonts > 1) r.fail("the font flag is neither set nor clear");
      parsed.has_fonts = fonts == 1;
      const std::uint8_t loaded = r.u8();
      if (loaded > 1) r.fail("the count of loaded fonts is neither there nor absent");
      if (loaded == 1) parsed.fonts_loaded = r.u32();
      answer = parsed;
      break;
    }
    case Tag::Drawn: answer = Drawn{}; break;
    case Tag::Boxes: {
      Boxes boxes;
      // Each box costs at least its presence byte, hence count(1).
      boxes.boxes.resize(r.count(1));
      for (auto& box : boxes.boxes) box = r.rect();
      answer = std::move(boxes);
      break;
    }
    case Tag::Refused: answer = Refused{r.text()}; break;
    case Tag::OutOfMemory: answer = OutOfMemory{}; break;
    default: return std::unexpected(std::string("not an answer"));
  }
  if (auto done = r.finish(); !done) return std::unexpected(done.error());
  return answer;
}

// A Parse's descriptor holds the text; a drawing's holds R G B A pixels, counted in 64 bits:
// 100×50 gives 20000 bytes. Box requests carry none.
std::optional<std::uint64_t> descriptor_bytes(const Request& request) {
  if (const auto* parse = std::get_if<Parse>(&request)) return parse->text_bytes;
  if (const auto* render = std::get_if<Render>(&request)) return std::uint64_t{render->width} * render->height * 4;
  if (const auto* group = std::get_if<RenderGroup>(&request)) return std::uint64_t{group->width} * group->height * 4;
  return std::nullopt;
}

// Refused and OutOfMemory pass before any kind check. Requests other than Parse and the drawings
// are box requests and need Boxes with one entry, or one per id for ElementBoxes: three ids
// answered with two boxes is false.
bool answer_fits(const Request& request, const Answer& answer) {
  if (std::holds_alternative<Refused>(answer) || std::holds_alternative<OutOfMemory>(answer)) return true;
  if (std::holds_alternative<Parse>(request)) return std::holds_alternative<Parsed>(answer);
  if (std::holds_alternative<Render>(request) || std::holds_alternative<RenderGroup>(request)) {
    return std::holds_alternative<Drawn>(answer);
  }
  const auto* boxes = std::get_if<Boxes>(&answer);
  if (boxes == nullptr) return false;
  const std::size_t asked =
      std::holds_alternative<ElementBoxes>(request) ? std::get<ElementBoxes>(request).ids.size() : 1;
  return boxes->boxes.size() == asked;
}

}  // namespace quillmere_core::svg::raster_protocol
