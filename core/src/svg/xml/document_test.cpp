/*
 * Checks what Document::parse builds from a text: nodes in document order with kinds, parents and
 * byte ranges, namespaced names, attributes with raw and decoded values, id lookup, and entities
 * read from an internal document type. It also checks the refusals that parse_svg_document reports
 * with a line and column, a nesting depth that no recursion could survive, and views that outlive
 * a move of the document. parse_ok and slice are shared by the tests: the first unwraps a parse
 * that must succeed, the second turns a ByteRange back into the bytes it names.
 */
#include "core/src/svg/xml/document.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

namespace quillmere_core::svg::xml {
namespace {

using namespace std::string_view_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// A failed parse is first recorded with its message; the abort then ends the whole test program,
// since there is no Document to return.
Document parse_ok(std::string_view text) {
  auto parsed = Document::parse(text);
  EXPECT_TRUE(parsed.has_value()) << parsed.error();
  if (!parsed) std::abort();
  return std::move(*parsed);
}

// ByteRange is half-open, [start, end) in bytes of the whole text, so {3, 7} gives the four bytes
// at offsets 3 to 6.
std::string_view slice(std::string_view text, ByteRange r) { return text.substr(r.start, r.end - r.start); }

TEST(XmlDocument, NodesComeInDocumentOrderWithKindsParentsAndRanges) {
  const std::string_view text =
      "<?xml version=\"1.0\"?>\n<!-- head -->\n<svg xmlns=\"http://www.w3.org/2000/svg\">"
      "<g id=\"a\">x<rect/><?pi some data?></g>  <!--c--><g/></svg>\n";
  const Document doc = parse_ok(text);

  struct Expected {
    NodeKind kind;
    std::string_view bytes;
    std::size_t parent;
  };
  // The node below SIZE_MAX has no parent. The root's range starts at offset 36: the 22 bytes of
  // the declaration and its newline, then the 14 of the comment and its newline. Taking size - 37
  // leaves out the final newline. Neither newline outside the root becomes a node, while the two
  // spaces inside it do (node 7).
  const std::vector<Expected> expected = {
      {NodeKind::Document, text, SIZE_MAX},
      {NodeKind::Comment, "<!-- head -->", 0},
      {NodeKind::Element, text.substr(36, text.size() - 37), 0},
      {NodeKind::Element, "<g id=\"a\">x<rect/><?pi some data?></g>", 2},
      {NodeKind::Text, "x", 3},
      {NodeKind::Element, "<rect/>", 3},
      {NodeKind::ProcessingInstruction, "<?pi some data?>", 3},
      {NodeKind::Text, "  ", 2},
      {NodeKind::Comment, "<!--c-->", 2},
      {NodeKind::Element, "<g/>", 2},
  };
  ASSERT_EQ(doc.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const Node n = doc.node(i);
    SCOPED_TRACE(i);
    EXPECT_EQ(n.kind(), expected[i].kind);
    EXPECT_EQ(n.source_text(), expected[i].bytes);
    // SIZE_MAX stands for a node that has no parent.
    EXPECT_EQ(n.parent() ? n.parent()->index() : SIZE_MAX, expected[i].parent);
  }
  EXPECT_TRUE(doc.node(2).source_text().starts_with("<svg") && doc.node(2).source_text().ends_with("</svg>"));
  EXPECT_EQ(doc.root_element()->index(), 2u);
  EXPECT_EQ(doc.node(1).text(), " head ");
  // For a processing instruction the local name is its target, and text() is the data after the
  // space.
  EXPECT_EQ(doc.node(6).local_name(), "pi");
  EXPECT_EQ(doc.node(6).text(), "some data");

  std::vector<std::size_t> children;
  for (Node c : doc.node(3).children()) children.push_back(c.index());
  EXPECT_THAT(children, ElementsAre(4u, 5u, 6u));
  std::vector<std::size_t> below;
  for (Node c : doc.node(2).descendants()) below.push_back(c.index());
  // Descendants come in document order and leave out the node they were asked of.
  EXPECT_THAT(below, ElementsAre(3u, 4u, 5u, 6u, 7u, 8u, 9u));
  EXPECT_TRUE(doc.node(5).is_inside("g"));
  EXPECT_TRUE(doc.node(5).is_inside("svg"));
  // is_inside looks only at ancestors: node 3 is itself a g but sits directly under svg.
  EXPECT_FALSE(doc.node(3).is_inside("g"));
  EXPECT_TRUE(doc.node(2).is_ancestor_of(doc.node(5)));
  EXPECT_FALSE(doc.node(3).is_ancestor_of(doc.node(9)));
}

TEST(XmlDocument, ElementNamesCarryNamespaceAndPrefix) {
  const Document doc =
      parse_ok("<svg xmlns='http://www.w3.org/2000/svg' xmlns:q='urn:q'><q:quillmere/><metadata/></svg>");
  const Node root = *doc.root_element();
  EXPECT_EQ(root.local_name(), "svg");
  EXPECT_EQ(root.namespace_uri(), "http://www.w3.org/2000/svg");
  EXPECT_EQ(root.prefix(), "");
  EXPECT_TRUE(root.attributes().empty()) << "namespace declarations are not attributes";
  const Node q = doc.node(2);
  EXPECT_EQ(q.local_name(), "quillmere");
  EXPECT_EQ(q.namespace_uri(), "urn:q");
  EXPECT_EQ(q.prefix(), "q");
  EXPECT_EQ(doc.node(3).namespace_uri(), "http://www.w3.org/2000/svg");
}

TEST(XmlDocument, AttributesKeepSourceOrderRangesAndDecodedValues) {
  const std::string_view text =
      "<svg xmlns:xlink=\"http://www.w3.org/1999/xlink\" b = 'one &amp; two'\n"
      "  xmlns=\"http://www.w3.org/2000/svg\" a=\"&#x41;\tB\" xlink:href=\"#g\" id=\"\"/>";
  const Document doc = parse_ok(text);
  const Node root = *doc.root_element();
  const auto attrs = root.attributes();
  // The two xmlns declarations are dropped, so the five names in the tag give four attributes.
  ASSERT_EQ(attrs.size(), 4u);

  struct Expected {
    std::string_view ns, prefix, local, value, whole, raw;
  };
  // The whole range runs from the name through the closing quote, spaces around '=' included. The
  // value range is the raw text between the quotes. In the decoded value, &#x41; becomes A and the
  // tab becomes a space.
  const Expected expected[] = {
      {"", "", "b", "one & two", "b = 'one &amp; two'", "one &amp; two"},
      {"", "", "a", "A B", "a=\"&#x41;\tB\"", "&#x41;\tB"},
      {"http://www.w3.org/1999/xlink", "xlink", "href", "#g", "xlink:href=\"#g\"", "#g"},
      {"", "", "id", "", "id=\"\"", ""},
  };
  for (std::size_t i = 0; i < attrs.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(attrs[i].namespace_uri, expected[i].ns);
    EXPECT_EQ(attrs[i].prefix, expected[i].prefix);
    EXPECT_EQ(attrs[i].local_name, expected[i].local);
    EXPECT_EQ(attrs[i].value, expected[i].value);
    EXPECT_EQ(slice(text, attrs[i].range), expected[i].whole);
    EXPECT_EQ(slice(text, attrs[i].value_range), expected[i].raw);
  }
  EXPECT_EQ(root.attribute("b"), "one & two");
  EXPECT_EQ(root.attribute("href"), std::nullopt) << "a prefixed attribute is not found by its bare name";
  // Lookup by namespace and local name gives a pointer, nullptr when absent.
  ASSERT_NE(root.find_attribute("http://www.w3.org/1999/xlink", "href"), nullptr);
  EXPECT_EQ(root.find_attribute("http://www.w3.org/1999/xlink", "href")->value, "#g");
  EXPECT_EQ(root.attribute("id"), "");
  EXPECT_EQ(root.attribute("missing"), std::nullopt);
}

TEST(XmlDocument, TextRangesCoverReferencesAndCdataAsWritten) {
  // The reference, the CDATA section and the text around them make one text node (node 2, after
  // the document and a). Its source range keeps them as written, while text() decodes them.
  const std::string_view text = "<a>x &lt; y<![CDATA[<b>]]>z<c/>tail</a>";
  const Document doc = parse_ok(text);
  const Node first = doc.node(2);
  ASSERT_EQ(first.kind(), NodeKind::Text);
  EXPECT_EQ(first.text(), "x < y<b>z");
  EXPECT_EQ(first.source_text(), "x &lt; y<![CDATA[<b>]]>z");
  EXPECT_EQ(doc.node(4).source_text(), "tail");
}

TEST(XmlDocument, FindByIdTakesTheFirstUnprefixedId) {
  // Node 2 has only a prefixed x:id and is skipped. The first plain id="h" in document order is
  // node 4, even though it sits inside metadata. Matching is exact, so "H" finds node 6 and "h "
  // finds nothing.
  const Document doc =
      parse_ok("<svg xmlns:x='urn:x'><g x:id='h'/><metadata><g id='h'/></metadata><g id='h'/><g id='H'/></svg>");
  const auto found = doc.find_by_id("h");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->index(), 4u);
  EXPECT_TRUE(found->is_inside("metadata"));
  EXPECT_EQ(doc.find_by_id("H")->index(), 6u);
  EXPECT_FALSE(doc.find_by_id("h "));
}

TEST(XmlDocument, DocumentTypeWithInternalSubsetIsAllowed) {
  const std::string_view text =
      "<!DOCTYPE svg [\n  <!-- inside -->\n  <!ENTITY ns \"http://www.w3.org/2000/svg\">\n"
      "  <!ENTITY name \"Frost&#x76;ale\">\n]>\n<svg xmlns=\"&ns;\" id=\"&name;\">&name;</svg>";
  // Three nodes: the document, svg and its text. The doctype and its comment give none, which is
  // why the root's range starts at "<svg".
  const Document doc = parse_ok(text);
  const Node root = *doc.root_element();
  EXPECT_EQ(root.namespace_uri(), "http://www.w3.org/2000/svg");
  EXPECT_EQ(root.attribute("id"), "Frostvale");
  EXPECT_EQ(slice(text, root.attributes()[0].value_range), "&name;");
  ASSERT_EQ(doc.size(), 3u) << "a comment inside the document type is not a node";
  EXPECT_EQ(doc.node(2).text(), "Frostvale");
  EXPECT_EQ(doc.node(2).source_text(), "&name;");
  EXPECT_EQ(root.range().start, text.find("<svg"));
}

TEST(XmlDocument, EntitiesInsideEntitiesAreReadUpToTheLimit) {
  // amp and lt are redefined through escaped references, so each still yields & and <. The chain
  // e0 through e63 is 64 entities long; entity_chain(65) in the refusal test is one longer and is
  // refused. The attribute reads &e62; once, giving "end&<&", and the text adds "&<&" for each of
  // the 63 levels above e63.
  std::string text = "<!DOCTYPE svg [<!ENTITY amp \"&#38;#38;\"><!ENTITY lt \"&#38;#60;\">";
  for (int i = 0; i < 63; ++i) text += fmt::format("<!ENTITY e{} \"&e{};&amp;&lt;&#38;#38;\">", i, i + 1);
  text += "<!ENTITY e63 \"end\">]><svg a='&e62;'>&e0;</svg>";
  const Document doc = parse_ok(text);
  EXPECT_EQ(doc.root_element()->attribute("a"), "end&<&");
  std::string expected = "end";
  for (int i = 0; i < 63; ++i) expected += "&<&";
  EXPECT_EQ(doc.node(2).text(), expected);
}

TEST(XmlDocument, ExternalEntitiesAreNeverLoaded) {
  const Document doc = parse_ok(
      "<!DOCTYPE svg SYSTEM \"/etc/hostname\" [<!ENTITY x SYSTEM \"/etc/passwd\"><!ENTITY % p SYSTEM "
      "\"/etc/group\">%p;]>"
      "<svg a='1'>&x;</svg>");
  // Only the document and svg remain: &x; adds no node, and the %p; reference doesn't stop the
  // parse.
  ASSERT_EQ(doc.size(), 2u) << "the reference gives no text";
  EXPECT_EQ(doc.root_element()->attribute("a"), "1");
}

TEST(XmlDocument, ByteOffsetsCountALeadingByteOrderMark) {
  const std::string_view text = "\xEF\xBB\xBF<svg><g/></svg>";
  const Document doc = parse_ok(text);
  // Offsets index the text as given, so the three bytes of the byte order mark put the root at 3.
  EXPECT_EQ(doc.root_element()->range(), (ByteRange{3, text.size()}));
  EXPECT_EQ(doc.node(2).source_text(), "<g/>");
}

TEST(XmlDocument, NonAsciiTextKeepsExactByteRanges) {
  // Ranges count bytes, not characters: the three-byte dash in node 3 still leaves node 4 at its
  // exact place.
  const std::string_view text = "<svg><text id='caf\xC3\xA9'>\xE2\x80\x94</text><g/></svg>";
  const Document doc = parse_ok(text);
  EXPECT_EQ(doc.node(2).attribute("id"), "caf\xC3\xA9");
  EXPECT_EQ(doc.node(4).source_text(), "<g/>");
}

TEST(XmlDocument, RefusesBadInputWithLineAndColumn) {
  struct Case {
    std::string_view name;
    std::string_view text;
    std::string_view message_part;
  };
  // e0 holds e1, which holds e2, ..., down to a plain text: `depth` levels.
  const auto entity_chain = [](int depth, std::string_view content) {
    std::string s = "<!DOCTYPE svg [";
    for (int i = 0; i + 1 < depth; ++i) s += fmt::format("<!ENTITY e{} \"&e{};\">", i, i + 1);
    return s + fmt::format("<!ENTITY e{} \"deep\">]><svg>{}</svg>", depth - 1, content);
  };
  const std::string too_deep = entity_chain(65, "&e0;");
  // The same chain check must hold when the reference sits in an attribute value, here with 100000
  // levels.
  const std::string far_too_deep = entity_chain(100000, "<g a='&e0;'/>");
  // Twelve entities, each ten of the one before it: a11 would expand to 3 × 10^11 bytes of "lol".
  const std::string laughs = [] {
    std::string s = "<!DOCTYPE d [<!ENTITY a0 \"lol\">";
    for (int i = 1; i < 12; ++i) {
      s += "<!ENTITY a" + std::to_string(i) + " \"";
      for (int j = 0; j < 10; ++j) s += "&a" + std::to_string(i - 1) + ";";
      s += "\">";
    }
    return s + "]><d>&a11;</d>";
  }();
  // Columns count from 1. "  a\0" puts the NUL at column 4, and the empty text fails at column 1.
  // In the last case, column 67 is byte 66, where the outer &e; begins in the document, not the
  // place inside the entity where the g was found. The latin-1 case shows that a declared encoding
  // doesn't change how bytes are read.
  const Case cases[] = {
      {"mismatched tag", "<svg>\n  <g></svg>", "mismatched tag at line 2, column 8"},
      {"empty text", "", "no element found at line 1, column 1"},
      {"text after the root", "<svg/><svg/>", "junk after document element"},
      {"unbound prefix", "<svg><q:tag/></svg>", "unbound prefix"},
      {"unclosed root", "<svg><g>", "no element found"},
      {"entity bomb", laughs, "amplification"},
      {"lone continuation byte", "<svg>\x80</svg>", "not well-formed"},
      {"overlong encoding", "<svg>\xC0\xAF</svg>", "not well-formed"},
      {"encoded surrogate", "<svg id='\xED\xA0\x80'/>", "not well-formed"},
      {"bad byte in a comment", "<svg><!-- \xFF --></svg>", "not well-formed"},
      {"bad byte in CDATA", "<svg><![CDATA[\xE2\x82]]></svg>", "not well-formed"},
      {"truncated sequence at the end", "<svg/>\xE2\x82", "partial character"},
      {"latin-1 bytes under a latin-1 declaration", "<?xml version='1.0' encoding='ISO-8859-1'?><svg id='\xE9'/>",
       "not well-formed"},
      {"UTF-16 with a byte order mark", "\xFF\xFE<\0s\0v\0g\0/\0>\0"sv, "UTF-16"},
      {"UTF-16 big endian with a byte order mark", "\xFE\xFF\0<\0s\0v\0g\0/\0>"sv, "UTF-16"},
      {"UTF-16 without a byte order mark", "<\0s\0v\0g\0/\0>\0"sv, "NUL byte"},
      {"NUL byte in UTF-8 text", "<svg>\n  a\0</svg>"sv, "NUL byte, so it is not UTF-8 text at line 2, column 4"},
      {"element from an entity", "<!DOCTYPE svg [<!ENTITY e \"<g id='x'/>\">]><svg>&e;</svg>",
       "element <g> comes from the replacement text of an entity"},
      {"comment from an entity", "<!DOCTYPE svg [<!ENTITY e \"<!--c-->\">]><svg>&e;</svg>",
       "a comment comes from the replacement text of an entity"},
      {"processing instruction from an entity", "<!DOCTYPE svg [<!ENTITY e \"<?p?>\">]><svg>&e;</svg>",
       "a processing instruction comes from the replacement text of an entity"},
      {"a chain of entities deeper than the reader follows", too_deep,
       "entity &e0; nests other entities more than 64 deep"},
      {"a chain of entities used in an attribute", far_too_deep, "entity &e0; nests other entities more than 64 deep"},
      {"an entity that holds itself", "<!DOCTYPE svg [<!ENTITY a \"x &b; y\"><!ENTITY b \"&#38;a;\">]><svg/>",
       "entity &a; contains itself through other entities"},
      {"element from a nested entity after text",
       "<!DOCTYPE svg [<!ENTITY i \"<g/>\"><!ENTITY e \"text &i;\">]><svg><g/>&e;</svg>",
       "element <g> comes from the replacement text of an entity, which cannot be edited in place at line 1, column "
       "67"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // parse_svg_document wraps the reader's message in "Failed to parse SVG: ", and every case
    // must still end with a position.
    const auto parsed = parse_svg_document(c.text);
    ASSERT_FALSE(parsed.has_value());
    EXPECT_THAT(parsed.error(), StartsWith("Failed to parse SVG: "));
    EXPECT_THAT(parsed.error(), HasSubstr(c.message_part));
    EXPECT_THAT(parsed.error(), ::testing::MatchesRegex(".* at line [0-9]+, column [0-9]+"));
  }
}

TEST(XmlDocument, DeepNestingNeedsNoDeepStack) {
  constexpr int depth = 100000;
  std::string text;
  // Each level takes 7 bytes ("<g>" and "</g>"), so 8 per level leaves room for the rect.
  text.reserve(depth * 8);
  for (int i = 0; i < depth; ++i) text += "<g>";
  text += "<rect id='deep'/>";
  for (int i = 0; i < depth; ++i) text += "</g>";
  const Document doc = parse_ok(text);
  // The count is every g plus the rect and the document node. The outermost g is the root, so its
  // descendants are the 99999 inner g elements and the rect, and nothing is inside svg.
  EXPECT_EQ(doc.size(), depth + 2u);
  const Node deep = *doc.find_by_id("deep");
  EXPECT_TRUE(deep.is_inside("g"));
  EXPECT_FALSE(deep.is_inside("svg"));
  EXPECT_EQ(doc.root_element()->descendants().size(), static_cast<std::size_t>(depth));
  EXPECT_EQ(doc.root_element()->range(), (ByteRange{0, text.size()}));
  EXPECT_EQ(deep.source_text(), "<rect id='deep'/>");
}

TEST(XmlDocument, TextsStayValidAfterTheDocumentMoves) {
  // The long id can't sit in a short-string inline buffer, whose bytes would move with the object.
  // The decoded "&" exists only in the document's stored texts, not in the source.
  auto parsed = Document::parse("<svg><g id='long-enough-to-leave-small-buffers' a='&amp;'/></svg>");
  ASSERT_TRUE(parsed);
  const std::string_view id = *parsed->node(2).attribute("id");
  const std::string_view decoded = *parsed->node(2).attribute("a");
  Document moved = std::move(*parsed);
  EXPECT_EQ(id, "long-enough-to-leave-small-buffers");
  EXPECT_EQ(decoded, "&");
  EXPECT_EQ(moved.find_by_id(id)->attribute("a"), "&");
  EXPECT_EQ(moved.source().substr(0, 5), "<svg>");
}

}  // namespace
}  // namespace quillmere_core::svg::xml
