/*
 * Tests for reading and writing the REGEDIT4 hive text. A hand-edited file must come back byte for
 * byte, and lookups of keys and values must ignore case. Each change must rewrite only the lines
 * it touches, and each type and data form must be written in its own way and read back unchanged.
 * Other tests cover wrapping of long hex lists, files of a hundred thousand lines, and the line
 * number given with each syntax error.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/registry_hive.hpp"

namespace {

using namespace quillmere_platform::win32;

// As a person may have edited it: comments, CR LF lines, blanks, odd case, hex
// over several lines, a key listed without its parents, the default value.
constexpr std::string_view edited_hive =
    "REGEDIT4\r\n"
    "; settings of the clock faces\r\n"
    "\r\n"
    "[hkey_current_user\\Software\\Quillmere\\Frostvale]\r\n"
    "\"glass\"=dword:1\r\n"
    "  \"fieldcolor\" = \"#850000\"   \r\n"
    "\"quote\\\"d\"=\"a \\\\ b\"\n"
    "\"multi\"=hex(7):61,00,00,00,\\\n"
    "    62,00,00,00,00,00\n"
    "@=hex:\n"
    "\n"
    "[HKEY_CURRENT_USER\\Software\\Other]\n"
    "\"q\"=hex(b):01,00,00,00,00,00,00,00";

TEST(RegistryHive, AnEditedFileIsReadAndWrittenBackByteForByte) {
  const auto hive = parse_hive(edited_hive);
  ASSERT_TRUE(hive) << hive.error().line << ": " << hive.error().reason;
  // The edited text has CR LF and LF endings, spaces around "=", trailing blanks and no final line
  // end, and all of it must come back unchanged.
  EXPECT_EQ(hive_text(*hive), edited_hive);

  // A path is given below HKEY_CURRENT_USER without the root's name, and it matches in any case:
  // this one finds the header spelled "hkey_current_user\Software\Quillmere\Frostvale".
  const HiveKey* face = find_key(*hive, u"SOFTWARE\\quillmere\\frostvale");
  ASSERT_NE(face, nullptr);
  // "dword:1" is read as four little-endian bytes.
  EXPECT_EQ(find_value(*face, u"GLASS")->data, (std::vector<std::uint8_t>{1, 0, 0, 0}));
  // "#850000" is seven UTF-16 units plus a closing NUL: 16 bytes.
  EXPECT_EQ(find_value(*face, u"fieldcolor")->data,
            (std::vector<std::uint8_t>{'#', 0, '8', 0, '5', 0, '0', 0, '0', 0, '0', 0, '0', 0, 0, 0}));
  EXPECT_EQ(find_value(*face, u"quote\"d")->data,
            (std::vector<std::uint8_t>{'a', 0, ' ', 0, '\\', 0, ' ', 0, 'b', 0, 0, 0}));
  EXPECT_EQ(find_value(*face, u"multi")->type, 7u);
  // The list goes on over the backslash line: 4 bytes plus 6 bytes make 10.
  EXPECT_EQ(find_value(*face, u"multi")->data.size(), 10u);
  EXPECT_EQ(find_value(*face, u"")->type, 3u) << "@ is the default value";
  EXPECT_TRUE(find_value(*face, u"")->data.empty());
  // "Software\Quillmere" is not listed itself, but a subkey of it is. "Quill" only begins a name,
  // so that key does not exist.
  EXPECT_TRUE(key_exists(*hive, u"Software\\Quillmere"));
  EXPECT_FALSE(key_exists(*hive, u"Software\\Quill"));
  // The type in hex(b) is hexadecimal: 11.
  EXPECT_EQ(find_value(*find_key(*hive, u"Software\\Other"), u"q")->type, 11u);
}

TEST(RegistryHive, ChangesRewriteOnlyTheirOwnLines) {
  auto hive = parse_hive(edited_hive);
  ASSERT_TRUE(hive);
  HiveKey& face = *find_key(*hive, u"Software\\Quillmere\\Frostvale");
  // The same type and data report no change, so the line keeps its CR LF.
  EXPECT_FALSE(set_value(face, u"glass", 4, std::vector<std::uint8_t>{1, 0, 0, 0})) << "the same value";
  // The name matches whatever its case, and the rewritten line ends in a plain LF.
  EXPECT_TRUE(set_value(face, u"GLASS", 4, std::vector<std::uint8_t>{0, 0, 0, 0}));
  EXPECT_TRUE(set_value(face, u"snow", 1, std::vector<std::uint8_t>{'o', 0, 'n', 0, 0, 0}));
  // Both lines of the continued hex value go with it.
  EXPECT_TRUE(delete_value(face, u"Multi"));
  EXPECT_FALSE(delete_value(face, u"multi"));
  add_key(*hive, u"Software\\New");
  // "snow" goes after "@", the key's last value, and before the blank line. The "q" line had no
  // line end and gains one, so the new key's blank line and header stand on lines of their own.
  EXPECT_EQ(hive_text(*hive),
            "REGEDIT4\r\n"
            "; settings of the clock faces\r\n"
            "\r\n"
            "[hkey_current_user\\Software\\Quillmere\\Frostvale]\r\n"
            "\"glass\"=dword:00000000\n"
            "  \"fieldcolor\" = \"#850000\"   \r\n"
            "\"quote\\\"d\"=\"a \\\\ b\"\n"
            "@=hex:\n"
            "\"snow\"=\"on\"\n"
            "\n"
            "[HKEY_CURRENT_USER\\Software\\Other]\n"
            "\"q\"=hex(b):01,00,00,00,00,00,00,00\n"
            "\n"
            "[HKEY_CURRENT_USER\\Software\\New]\n"
            "\n");
}

TEST(RegistryHive, ValuesAreWrittenInTheFormOfTheirData) {
  struct Case {
    std::uint32_t type;
    std::vector<std::uint8_t> data;
    std::string line;
  };
  // Only REG_SZ data of whole UTF-16 units, with a single closing NUL, no NUL inside, no line feed
  // and no unpaired surrogate, is written as quoted text. For example, 0xE4 becomes the UTF-8
  // bytes C3 A4. A REG_DWORD needs exactly four bytes, written most significant first: 78 56 34 12
  // gives 12345678.
  const std::vector<Case> cases = {
      {1, {'a', 0, 0, 0}, "\"v\"=\"a\"\n"},
      {1, {0xE4, 0, 0, 0}, "\"v\"=\"\xC3\xA4\"\n"},
      {1, {'a', 0}, "\"v\"=hex(1):61,00\n"},                                        // no closing NUL
      {1, {'a', 0, 0, 0, 'b', 0, 0, 0}, "\"v\"=hex(1):61,00,00,00,62,00,00,00\n"},  // a NUL inside
      {1, {'a', 0, 0}, "\"v\"=hex(1):61,00,00\n"},                                  // an odd byte
      {1, {'a', 0, '\n', 0, 0, 0}, "\"v\"=hex(1):61,00,0a,00,00,00\n"},             // a line feed
      {1, {0x00, 0xD8, 0, 0}, "\"v\"=hex(1):00,d8,00,00\n"},                        // an unpaired surrogate
      {4, {0x78, 0x56, 0x34, 0x12}, "\"v\"=dword:12345678\n"},
      {4, {1, 0}, "\"v\"=hex(4):01,00\n"},
      {5, {0, 0, 0, 1}, "\"v\"=hex(5):00,00,00,01\n"},
      {3, {}, "\"v\"=hex:\n"},
      {0x12345678, {0xFF}, "\"v\"=hex(12345678):ff\n"},
  };
  for (const Case& c : cases) {
    Hive hive = empty_hive();
    HiveKey& key = add_key(hive, u"K");
    set_value(key, u"v", c.type, c.data);
    // The value line sits between the new key's header and a final blank line.
    EXPECT_EQ(hive_text(hive), "REGEDIT4\n\n[HKEY_CURRENT_USER\\K]\n" + c.line + "\n") << c.line;
    // What is written reads back as the same data.
    const auto again = parse_hive(hive_text(hive));
    ASSERT_TRUE(again) << c.line;
    const HiveEntry* value = find_value(*find_key(*again, u"K"), u"v");
    EXPECT_EQ(value->type, c.type) << c.line;
    EXPECT_EQ(value->data, c.data) << c.line;
  }
}

TEST(RegistryHive, LongHexGoesOnOverLinesWithinEightyColumns) {
  Hive hive = empty_hive();
  HiveKey& key = add_key(hive, u"K");
  // 3000 bytes take about 9000 characters as "ab," items, so the list must be split over many
  // lines.
  const std::vector<std::uint8_t> data(3000, 0xAB);
  set_value(key, u"long", 3, data);
  const std::string text = hive_text(hive);
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    // Each line is measured without its line end, continuation lines included.
    EXPECT_LE(end - start, 80u);
    start = end + 1;
  }
  const auto again = parse_hive(text);
  ASSERT_TRUE(again);
  EXPECT_EQ(find_value(*find_key(*again, u"K"), u"long")->data, data);
}

// The file is read again on every registry call, and a person may paste a large
// export into it: reading must stay in step with its size, names listed twice
// still refused at the far end.
TEST(RegistryHive, AHiveOfAHundredThousandKeysAndValuesIsReadWhole) {
  constexpr int count = 100'000;
  std::string many_values = "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Many]\n";
  for (int i = 0; i < count; ++i) many_values += "\"Value " + std::to_string(i) + "\"=dword:1\n";
  std::string many_keys = "REGEDIT4\n";
  for (int i = 0; i < count; ++i) many_keys += "[HKEY_CURRENT_USER\\Software\\Key " + std::to_string(i) + "]\n";

  const auto values = parse_hive(many_values);
  ASSERT_TRUE(values) << values.error().line << ": " << values.error().reason;
  // Found in lower case although it was written "Value 99999".
  EXPECT_NE(find_value(values->keys.at(0), u"value 99999"), nullptr);
  const auto keys = parse_hive(many_keys);
  ASSERT_TRUE(keys) << keys.error().line << ": " << keys.error().reason;
  EXPECT_NE(find_key(*keys, u"software\\KEY 99999"), nullptr);

  const auto value_twice = parse_hive(many_values + "\"VALUE 0\"=dword:2\n");
  ASSERT_FALSE(value_twice);
  EXPECT_EQ(value_twice.error().line, count + 3u);
  const auto key_twice = parse_hive(many_keys + "[hkey_current_user\\software\\key 0]\n");
  ASSERT_FALSE(key_twice);
  EXPECT_EQ(key_twice.error().line, count + 2u);
}

TEST(RegistryHive, TextThatDoesNotParseIsRefusedWithItsLine) {
  struct Case {
    std::string text;
    std::size_t line;
  };
  const std::vector<Case> cases = {
      {"", 1},
      {"Windows Registry Editor Version 5.00\n", 1},
      {"REGEDIT4\n\"v\"=dword:1\n", 2},  // a value before any key
      {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software]\n", 2},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\\\Software]\n", 2},  // an empty name
      {"REGEDIT4\n[HKEY_CURRENT_USER\\Software\n", 2},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n[hkey_current_user\\a]\n", 3},        // listed twice
      {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"v\"=dword:1\n\"V\"=dword:2\n", 4},  // named twice
      {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"v\"=dword:123456789\n", 3},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"v\"=dword:\n", 3},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"v\"=hex:1,2,\n", 3},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"v\"=hex:123\n", 3},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"v\"=hex(2:00\n", 3},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"v\"=\"open\n", 3},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"v\"=\"a\\nb\"\n", 3},  // an escape REGEDIT4 does not know
      {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"v\"=-\n", 3},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\nv=dword:1\n", 3},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"v\" dword:1\n", 3},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"v\"=\"\xFF\"\n", 0},  // not UTF-8
  };
  for (const Case& c : cases) {
    const auto hive = parse_hive(c.text);
    ASSERT_FALSE(hive) << c.text;
    EXPECT_EQ(hive.error().line, c.line) << c.text;
  }
}

}  // namespace
