// str::to_lowercase, str::to_uppercase, str::trim and str::substring.
#include <vector>

#include "tallyform/src/function/builtin/builtin_bodies.hpp"
#include "tallyform/src/unicode/unicode_tables.hpp"
#include "tallyform/src/unicode/utf8.hpp"
#include "tallyform/src/value/conversion.hpp"

namespace tallyform::builtin {
namespace {

using E = TallyformError;

// Wraps an error as the failure of a Result.
std::unexpected<TallyformError> fail(TallyformError error) { return std::unexpected(std::move(error)); }

// One character of a text; a byte that is not UTF-8 (possible only in texts a
// context supplies) stands for itself and is copied unchanged.
struct Char {
  // The decoded code point; 0 when valid is false.
  char32_t value;
  bool valid;
  // Byte offset of the character in the text; with length it marks the bytes copied when the
  // character is kept.
  std::size_t offset;
  // Bytes the character takes; 1 for a byte that is not UTF-8.
  std::size_t length;
};

// Each byte that decode_utf8 refuses becomes its own Char of length 1, so the Chars cover the text
// exactly, in order and without gaps.
std::vector<Char> characters(std::string_view text) {
  std::vector<Char> out;
  std::size_t offset = 0;
  while (offset < text.size()) {
    if (const auto decoded = unicode::decode_utf8(text, offset)) {
      out.push_back({decoded->value, true, offset, decoded->length});
      offset += decoded->length;
    } else {
      out.push_back({0, false, offset, 1});
      ++offset;
    }
  }
  return out;
}

// A byte that is not UTF-8 is neither cased nor case-ignorable, so next to a capital sigma it
// stops the skipping and counts as not cased.
bool is_cased(const Char& c) { return c.valid && unicode::is_cased(c.value); }
bool is_case_ignorable(const Char& c) { return c.valid && unicode::is_case_ignorable(c.value); }

// A capital sigma at `index` ends a word: a cased letter comes before it and
// none after it, case-ignorable characters skipped on both sides. A character
// that is both cased and case-ignorable (U+0345, the modifier letters) is
// skipped like any other case-ignorable one.
bool is_final_sigma(const std::vector<Char>& chars, std::size_t index) {
  std::size_t before = index;
  while (before > 0 && is_case_ignorable(chars[before - 1])) --before;
  // With a cased letter, then the sigma, then the end of the text, the sigma is final; with
  // nothing cased before it, it is not.
  if (before == 0 || !is_cased(chars[before - 1])) return false;
  std::size_t after = index + 1;
  while (after < chars.size() && is_case_ignorable(chars[after])) ++after;
  return after == chars.size() || !is_cased(chars[after]);
}

// Builds the result character by character. A capital sigma (0x03A3) is handled only when
// lowering, becoming 0x03C2 at a word's end and 0x03C3 elsewhere. Every other valid character
// takes its mapping, which may hold several characters, so the result can be longer than the text
// and the reserve is only a first guess.
template <class Mapping>
std::string map_case(std::string_view text, Mapping mapping, bool lower) {
  const auto chars = characters(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const Char& c = chars[i];
    if (!c.valid) {
      out += text[c.offset];
      continue;
    }
    if (lower && c.value == 0x03A3) {
      unicode::append_utf8(out, is_final_sigma(chars, i) ? 0x03C2 : 0x03C3);
      continue;
    }
    const std::u32string_view mapped = mapping(c.value);
    // An empty mapping means the character maps to itself, so its original bytes are copied.
    if (mapped.empty()) {
      out.append(text.substr(c.offset, c.length));
    } else {
      for (char32_t m : mapped) unicode::append_utf8(out, m);
    }
  }
  return out;
}

}  // namespace

Result<Value> to_lowercase(const Value& argument, FloatTest) {
  if (!argument.is_string()) return fail(E::ExpectedString{argument});
  return Value::from_string(map_case(argument.string_payload(), unicode::lowercase_mapping, true));
}

Result<Value> to_uppercase(const Value& argument, FloatTest) {
  if (!argument.is_string()) return fail(E::ExpectedString{argument});
  return Value::from_string(map_case(argument.string_payload(), unicode::uppercase_mapping, false));
}

// Only valid white-space characters are removed, from both ends; a byte that is not UTF-8 stops
// the trimming, and a text of only white space, or an empty one, gives an empty string.
Result<Value> trim(const Value& argument, FloatTest) {
  if (!argument.is_string()) return fail(E::ExpectedString{argument});
  const std::string& text = argument.string_payload();
  const auto chars = characters(text);
  const auto is_space = [](const Char& c) { return c.valid && unicode::is_white_space(c.value); };
  std::size_t first = 0;
  while (first < chars.size() && is_space(chars[first])) ++first;
  std::size_t last = chars.size();
  while (last > first && is_space(chars[last - 1])) --last;
  if (first == last) return Value::from_string("");
  const std::size_t start = chars[first].offset;
  const std::size_t end = chars[last - 1].offset + chars[last - 1].length;
  return Value::from_string(text.substr(start, end - start));
}

// Expects (text, start) or (text, start, end) as byte offsets, end defaulting to the text's
// length: for "abc", (1) gives "bc" and (1, 1) gives "". Both offsets must be non-negative, in
// order, within the text and on a character boundary.
Result<Value> substring(const Value& argument, FloatTest) {
  const auto items = tuple_items_in_length_range(argument, 2, 3);
  if (!items) return fail(std::move(items.error()));
  const auto& item = **items;
  if (!item[0].is_string()) return fail(E::ExpectedString{item[0]});
  const std::string& text = item[0].string_payload();
  if (!item[1].is_int()) return fail(E::ExpectedInt{item[1]});
  const std::int64_t start = item[1].int_payload();
  if (start < 0) return fail(E::InvalidIndex{});
  std::int64_t end = static_cast<std::int64_t>(text.size());
  if (item.size() == 3) {
    if (!item[2].is_int()) return fail(E::ExpectedInt{item[2]});
    end = item[2].int_payload();
    if (end < 0) return fail(E::InvalidIndex{});
  }
  const auto length = static_cast<std::int64_t>(text.size());
  if (start > end || end > length) return fail(E::InvalidIndex{});
  const auto on_boundary = [&](std::int64_t offset) {
    // offset equal to length is checked first, so text[length] is never read.
    return offset == length || unicode::is_char_boundary(static_cast<unsigned char>(text[offset]));
  };
  if (!on_boundary(start) || !on_boundary(end)) return fail(E::InvalidIndex{});
  return Value::from_string(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
}

}  // namespace tallyform::builtin
