#include "core/src/metadata/formula/formula_rewrite.hpp"

#include <array>
#include <utility>

#include "core/src/settings/rgb.hpp"

namespace quillmere_core::metadata {

namespace {

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_identifier_char(char c) { return is_ascii_letter(c) || is_ascii_digit(c) || c == '_' || c == ':'; }

constexpr std::array<std::pair<std::string_view, std::string_view>, 7> word_operators{{
    {"and", "&&"},
    {"or", "||"},
    {"not", "!"},
    {"lt", "<"},
    {"le", "<="},
    {"gt", ">"},
    {"ge", ">="},
}};

// The end of the run of characters from `start` that satisfy `belongs`.
template <class Predicate>
std::size_t run_end(std::string_view text, std::size_t start, Predicate belongs) {
  while (start < text.size() && belongs(text[start])) ++start;
  return start;
}

}  // namespace

// Every character that matters here is ASCII, and no byte of a multi-byte UTF-8
// character is, so the text can be read byte by byte.
std::string rewrite_formula(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  bool in_string = false;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (in_string) {
      out += c;
      ++i;
      if (c == '"') {
        in_string = false;
      } else if (c == '\\' && i < text.size()) {
        out += text[i];  // an escaped character never ends the literal
        ++i;
      }
      continue;
    }
    if (c == '"') {
      out += c;
      in_string = true;
      ++i;
    } else if (c == '$') {
      const std::size_t end = run_end(text, i + 1, is_identifier_char);
      out += "__";
      out += text.substr(i + 1, end - i - 1);
      i = end;
    } else if (is_ascii_letter(c)) {
      const std::size_t end = run_end(text, i, is_identifier_char);
      const std::string_view word = text.substr(i, end - i);
      std::string_view replacement;
      for (const auto& [name, op] : word_operators) {
        if (word == name) replacement = op;
      }
      if (replacement.empty()) {
        out += word;
      } else {
        out += ' ';
        out += replacement;
        out += ' ';
      }
      i = end;
    } else if (c == '#') {
      const std::size_t end = run_end(text, i + 1, [](char x) { return is_ascii_letter(x) || is_ascii_digit(x); });
      const std::string_view run = text.substr(i + 1, end - i - 1);
      // The run holds only letters and digits, so the colour reader takes
      // exactly six hexadecimal digits from it.
      if (const auto colour = settings::parse_color(run)) {
        out += '"';
        out += settings::format_color(*colour);
        out += '"';
      } else {
        out += '#';
        out += run;
      }
      i = end;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

}  // namespace quillmere_core::metadata
