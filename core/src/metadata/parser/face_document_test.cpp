/*
 * Tests how face text is read: which elements count as tags and in what order, which element is
 * the root, how a parse failure is worded and how tag messages are prefixed. tag_names reduces
 * each tag to 'localname:id', with an empty id when there is none, so orders compare as plain
 * lists.
 */
#include "core/src/metadata/parser/face_document.hpp"

#include <gtest/gtest.h>

namespace quillmere_core::metadata {
namespace {

std::vector<std::string> tag_names(std::string_view text) {
  auto document = parse_xml_document(text);
  EXPECT_TRUE(document.has_value()) << document.error();
  std::vector<std::string> names;
  if (!document) return names;
  for (xml::Node tag : metadata_tags(*document)) {
    names.push_back(std::string(tag.local_name()) + ":" + std::string(tag.attribute("id").value_or("")));
  }
  return names;
}

TEST(MetadataTags, AreTheElementChildrenOfEveryQuillmereElementFirstElementFirst) {
  // Text, comments and grandchildren in between are passed over; the second
  // element's tags follow the first's, whatever namespace prefix either has.
  const char* face = R"~(<svg xmlns="http://www.w3.org/2000/svg" xmlns:q="urn:q">
    <metadata>
      <q:quillmere size="1">
        text <!-- comment --> <?pi data?>
        <show id="a"><rotate id="grandchild"/></show>
        <q:tint id="b"/>
      </q:quillmere>
    </metadata>
    <g><quillmere><rotate id="c"/></quillmere></g>
  </svg>)~";
  EXPECT_EQ(tag_names(face), (std::vector<std::string>{"show:a", "tint:b", "rotate:c"}));
}

TEST(MetadataTags, AQuillmereElementAmongTheTagsIsATagAndHoldsTagsOfItsOwn) {
  const char* face =
      R"~(<svg><quillmere><show id="a"/><quillmere><fill id="b"/></quillmere><show id="c"/></quillmere></svg>)~";
  // The inner quillmere is a tag of the outer one. Its own child fill:b comes only after the outer
  // element's last tag, show:c, because the walk moves to the next holder only when the current
  // one runs out.
  EXPECT_EQ(tag_names(face), (std::vector<std::string>{"show:a", "quillmere:", "show:c", "fill:b"}));
}

TEST(MetadataTags, EmptyQuillmereElementsAndFacesWithoutAnyGiveNoTags) {
  // A self-closed quillmere and one holding only white space both give nothing. A show inside a
  // plain metadata element is not a tag.
  EXPECT_EQ(tag_names("<svg><quillmere/><quillmere> </quillmere></svg>"), std::vector<std::string>{});
  EXPECT_EQ(tag_names("<svg><metadata><show id='x'/></metadata></svg>"), std::vector<std::string>{});
}

TEST(FindMetadataRoot, IsTheFirstQuillmereElementWhereverItStands) {
  auto document = parse_xml_document(
      R"~(<svg xmlns:svg="urn:x"><g><svg:quillmere size="first"/></g><quillmere size="second"/></svg>)~");
  ASSERT_TRUE(document.has_value());
  auto root = find_metadata_root(*document);
  ASSERT_TRUE(root.has_value());
  // The prefixed svg:quillmere nested in a g comes first in document order, so it is chosen over
  // the later unprefixed one.
  EXPECT_EQ(root->attribute("size"), "first");

  auto without = parse_xml_document("<svg><metadata/></svg>");
  ASSERT_TRUE(without.has_value());
  EXPECT_FALSE(find_metadata_root(*without).has_value());
}

TEST(ParseXmlDocument, NamesTheSvgInItsError) {
  auto document = parse_xml_document("<svg><g></svg>");
  ASSERT_FALSE(document.has_value());
  // Only the fixed lead-in is checked; the reader's own message follows it.
  EXPECT_TRUE(document.error().starts_with("Failed to parse SVG: ")) << document.error();
}

TEST(TagMessagePrefix, NamesTheTagAndItsIdAsWritten) {
  auto document = parse_xml_document(R"~(<quillmere><q:text xmlns:q="urn:q" id=" a b"/><rotate/></quillmere>)~");
  ASSERT_TRUE(document.has_value());
  auto tags = metadata_tags(*document);
  ASSERT_EQ(tags.size(), 2u);
  // The local name drops the q: prefix, and the id is kept as written, leading and inner spaces
  // included.
  EXPECT_EQ(tag_message_prefix(tags[0]), "<text id=\" a b\">: ");
  EXPECT_EQ(tag_message_prefix(tags[1]), "<rotate>: ");
}

}  // namespace
}  // namespace quillmere_core::metadata
