/*
 * Matches error messages against a constant table of patterns indexed by error variant number, in
 * which each {} stands for any text, possibly empty. fits_error_template looks up one entry and
 * tries its pattern and, when it has one, its second wording. fits_any_error_template tries the
 * entries in index order and stops at the first fit. Nothing here holds state.
 */
#include "fuzz/error_templates.hpp"

#include <array>
#include <string_view>

namespace quillmere_fuzz {

namespace {

// One entry of the table; second_pattern is non-empty only for the partial-token entry.
struct ErrorTemplate {
  std::string_view pattern;
  std::string_view second_pattern;  // a variant with two wordings
};

// By variant number. An empty pattern marks a variant that no operation of the
// system makes; the language words UnboundVariableIdentifier itself.
constexpr std::array<ErrorTemplate, 39> templates{{
    {"An operator expected {} arguments, but got {}.", {}},
    {{}, {}},
    {"Expected a Value::String, but got {}.", {}},
    {"Expected a Value::Int, but got {}.", {}},
    {{}, {}},
    {"Expected a Value::Float or Value::Int, but got {}.", {}},
    {"Expected a Value::Number or a Value::String, but got {}.", {}},
    {"Expected a Value::Boolean, but got {}.", {}},
    {"Expected a Value::Tuple, but got {}.", {}},
    {"Expected a Value::Tuple of length {}, but got {}.", {}},
    {"Expected a Value::Tuple of length {} to {}, but got {}.", {}},
    {{}, {}},
    {"Tried to append a node to a leaf node.", {}},
    {"Tried to append a node to another node with higher precedence.", {}},
    {"Variable identifier is not bound to anything by context: \"{}\".", {}},
    {"Function identifier is not bound to anything by context: \"{}\".", {}},
    {"Expected one of [{}], but got {}.", {}},
    {"The operator {} was called with a wrong combination of types: [{}]", {}},
    {"Found an unmatched opening parenthesis '('.", {}},
    {"Found an unmatched closing parenthesis ')'.", {}},
    {"Found an unmatched double quote '\"'", {}},
    {"Found an opening parenthesis that is preceded by something that does not take any arguments on the right, "
     "or found a closing parenthesis that is succeeded by something that does not take any arguments on the left.",
     {}},
    {"Found a partial token '{}' that should not be followed by '{}'.",
     "Found a partial token '{}' that should be followed by another partial token."},
    {"Error adding {} + {}", {}},
    {"Error subtracting {} - {}", {}},
    {"Error negating -{}", {}},
    {"Error multiplying {} * {}", {}},
    {"Error dividing {} / {}", {}},
    {"Error modulating {} % {}", {}},
    {{}, {}},
    {"Cannot manipulate context", {}},
    {"Illegal escape sequence: {}", {}},
    {{}, {}},
    {{}, {}},
    {"Tried to access a tuple or string at an invalid index", {}},
    {{}, {}},
    {{}, {}},
    {{}, {}},
    {"Error: {}", {}},
}};

}  // namespace

bool fits_pattern(std::string_view pattern, std::string_view text) {
  constexpr std::string_view hole = "{}";
  std::size_t hole_at = pattern.find(hole);
  // A pattern without a hole must equal the text exactly.
  if (hole_at == std::string_view::npos) return text == pattern;
  const std::string_view head = pattern.substr(0, hole_at);
  // The text before the first hole must be a prefix of the text.
  if (!text.starts_with(head)) return false;
  text.remove_prefix(head.size());
  pattern.remove_prefix(hole_at + hole.size());
  // Every piece between two holes is found leftmost; the last piece must end the text.
  while ((hole_at = pattern.find(hole)) != std::string_view::npos) {
    // Example: pattern "Error adding {} + {}" against "Error adding 1 + 2". The head leaves "1 +
    // 2", the piece " + " is found at 1, and that leaves "2" and an empty tail, which ends any
    // text.
    const std::size_t found = text.find(pattern.substr(0, hole_at));
    if (found == std::string_view::npos) return false;
    // hole_at now holds the piece's length, so this drops the text through the end of the found
    // piece; a found offset of 0 lets the hole match nothing.
    text.remove_prefix(found + hole_at);
    pattern.remove_prefix(hole_at + hole.size());
  }
  return text.ends_with(pattern);
}

bool fits_error_template(std::size_t index, std::string_view message) {
  // An index past the table, or an entry with an empty pattern, fits no message at all.
  if (index >= templates.size() || templates[index].pattern.empty()) return false;
  const ErrorTemplate& entry = templates[index];
  return fits_pattern(entry.pattern, message) ||
         (!entry.second_pattern.empty() && fits_pattern(entry.second_pattern, message));
}

bool fits_any_error_template(std::string_view message) {
  // Entries without a pattern are refused inside fits_error_template, so only variants with a
  // wording can match.
  for (std::size_t index = 0; index < templates.size(); ++index) {
    if (fits_error_template(index, message)) return true;
  }
  return false;
}

}  // namespace quillmere_fuzz
