/*
 * Splits a start tag, given as text that begins with '<', into its qualified name and each
 * attribute's name and byte ranges, leaving namespace declarations out. Ranges are shifted by
 * offset into positions of the whole document. Values are neither decoded nor checked, and names
 * aren't validated. It returns false when the text runs out before '/' or '>', or when an
 * attribute lacks its '=' or its closing quote.
 */
#include "core/src/svg/xml/start_tag_lexer.hpp"

namespace quillmere_core::svg::xml {
namespace {

// White space as XML defines it between the parts of a tag.
bool is_xml_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// "xmlns" declares the default namespace and "xmlns:p" a prefix; a name such as "xmlnsx" stays an
// attribute.
bool is_namespace_declaration(std::string_view name) { return name == "xmlns" || name.starts_with("xmlns:"); }

}  // namespace

bool lex_start_tag(std::string_view tag, std::size_t offset, LexedStartTag& out) {
  // Cleared first, so a reused LexedStartTag carries no old attributes, even when false is
  // returned.
  out.attributes.clear();
  const std::size_t n = tag.size();
  if (n < 2 || tag[0] != '<') return false;
  std::size_t pos = 1;
  while (pos < n && !is_xml_space(tag[pos]) && tag[pos] != '/' && tag[pos] != '>') ++pos;
  out.qualified_name = tag.substr(1, pos - 1);
  for (;;) {
    while (pos < n && is_xml_space(tag[pos])) ++pos;
    if (pos >= n) return false;
    // The lexer stops at '/' or '>' and doesn't look at what follows.
    if (tag[pos] == '/' || tag[pos] == '>') return true;
    const std::size_t name_start = pos;
    while (pos < n && !is_xml_space(tag[pos]) && tag[pos] != '=') ++pos;
    const std::size_t name_end = pos;
    while (pos < n && is_xml_space(tag[pos])) ++pos;
    if (pos >= n || tag[pos] != '=') return false;
    ++pos;
    while (pos < n && is_xml_space(tag[pos])) ++pos;
    if (pos >= n || (tag[pos] != '"' && tag[pos] != '\'')) return false;
    const char quote = tag[pos];
    const std::size_t value_start = pos + 1;
    // The value ends at the next quote of the same kind, so the other kind and '>' may appear
    // inside it.
    const std::size_t value_end = tag.find(quote, value_start);
    if (value_end == std::string_view::npos) return false;
    pos = value_end + 1;
    const std::string_view name = tag.substr(name_start, name_end - name_start);
    // A declaration is skipped only after its value has been consumed, so lexing resumes past it.
    if (is_namespace_declaration(name)) continue;
    out.attributes.push_back(LexedAttribute{
        name,
        {offset + name_start, offset + pos},
        {offset + value_start, offset + value_end},
    });
  }
}

}  // namespace quillmere_core::svg::xml
