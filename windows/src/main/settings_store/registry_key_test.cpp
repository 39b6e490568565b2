// The key layer, against whichever registry functions the build has (ours on
// Linux, the system's under Windows).

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/win32/registry_api.hpp"
#include "platform/win32/testing/scoped_hive.hpp"
#include "platform/win32/utf16.hpp"
#include "windows/src/main/settings_store/registry_key.hpp"

namespace {

using namespace quillmere_windows::settings_store;

// Little-endian bytes of the units, the layout the registry stores texts in, so the cases can be
// written as u"" literals.
std::vector<std::uint8_t> bytes_of(const std::u16string& units) {
  return quillmere_platform::win32::utf16le_bytes(units);
}

// An ASCII name as the system functions take it.
std::basic_string<WCHAR> system_name(std::string_view ascii) { return {ascii.begin(), ascii.end()}; }

// Each case feeds bytes straight to string_from_registry_value, without touching a registry, and
// names itself in the failure message.
TEST(StringFromRegistryValue, DecodesRegistryTexts) {
  struct Case {
    const char* what;
    RegistryValue value;
    std::string text;
  };
  // Two whole units and one stray byte, so the decoder has an unpaired last byte to drop.
  std::vector<std::uint8_t> odd = bytes_of(u"ab");
  odd.push_back('c');
  const std::vector<Case> cases = {
      {"one closing NUL", {bytes_of(std::u16string(u"#850000") + u'\0'), REG_SZ}, "#850000"},
      {"no NUL at all", {bytes_of(u"abc"), REG_SZ}, "abc"},
      {"every NUL at the end goes", {bytes_of(std::u16string(u"ab") + u'\0' + u'\0' + u'\0'), REG_EXPAND_SZ}, "ab"},
      {"an odd last byte is ignored", {odd, REG_SZ}, "ab"},
      {"unpaired surrogates become U+FFFD",
       {bytes_of(std::u16string(u"a") + char16_t(0xD800) + u"b" + char16_t(0xDC00)), REG_SZ},
       "a\xEF\xBF\xBD"
       "b\xEF\xBF\xBD"},
      {"a paired surrogate is one character", {bytes_of(u"\U0001F600"), REG_SZ}, "\xF0\x9F\x98\x80"},
      {"REG_MULTI_SZ strings are joined by line feeds",
       {bytes_of(std::u16string(u"one") + u'\0' + u"two" + u'\0' + u'\0'), REG_MULTI_SZ},
       "one\ntwo"},
      {"a NUL inside a REG_SZ stays", {bytes_of(std::u16string(u"a") + u'\0' + u"b"), REG_SZ}, std::string("a\0b", 3)},
      {"environment references are not expanded", {bytes_of(u"%HOME%"), REG_EXPAND_SZ}, "%HOME%"},
      {"nothing", {{}, REG_SZ}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(string_from_registry_value(c.value), c.text) << c.what;
  }
  // Valid UTF-16 bytes under a non-text type are still refused: the decision rests on the type
  // alone.
  for (DWORD type : {REG_NONE, REG_BINARY, REG_DWORD, REG_QWORD}) {
    EXPECT_EQ(string_from_registry_value({bytes_of(u"abc"), type}), std::unexpected(Win32Error{ERROR_BAD_FILE_TYPE}))
        << type;
  }
}

TEST(RegistryValues, AreWhatTheSettersWrite) {
  // The two-byte UTF-8 sequence becomes the one unit 0x00E4, written low byte first, then '#' and
  // '1', then the closing NUL as two zero bytes.
  EXPECT_EQ(string_to_registry_value("\xC3\xA4#1"), (RegistryValue{{0xE4, 0, '#', 0, '1', 0, 0, 0}, REG_SZ}));
  EXPECT_EQ(string_to_registry_value(""), (RegistryValue{{0, 0}, REG_SZ}));
  // Lowest byte first: 0x01020304 gives {4, 3, 2, 1}.
  EXPECT_EQ(dword_to_registry_value(0x01020304), (RegistryValue{{4, 3, 2, 1}, REG_DWORD}));
}

class RegistryKeys : public ::testing::Test {
 protected:
  RegistryKey create(const std::string& path) {
    auto created = create_subkey(HKEY_CURRENT_USER, path, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS);
    EXPECT_TRUE(created) << created.error();
    return std::move(created->key);
  }

  // A key of this test's own, also where the registry is shared between runs.
  const std::string path_ = "Software\\Quillmere Tests\\" + std::to_string(std::random_device{}()) + " " +
                            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name());

 private:
  // Declared after path_, so it is built after the path and, as the last member, destroyed first.
  quillmere_platform::win32::testing::ScopedHive hive_;
};

TEST_F(RegistryKeys, CreatingTellsWhetherTheKeyIsNew) {
  // Opening first shows the random path is fresh, so the first create must report a new key.
  EXPECT_EQ(open_subkey(HKEY_CURRENT_USER, path_, 0, KEY_READ).error(), Win32Error{ERROR_FILE_NOT_FOUND});
  auto first = create_subkey(HKEY_CURRENT_USER, path_, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->disposition, KeyDisposition::CreatedNewKey);
  auto second = create_subkey(HKEY_CURRENT_USER, path_, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->disposition, KeyDisposition::OpenedExistingKey);
  EXPECT_TRUE(open_subkey(HKEY_CURRENT_USER, path_, 0, KEY_READ));
}

TEST_F(RegistryKeys, QueryGrowsTheBufferForLongValues) {
  const RegistryKey key = create(path_);
  // Sizes around the 2048-byte first buffer: one below, equal, one above, a much larger one that
  // needs growth, and an empty value.
  for (std::size_t size :
       {std::size_t{0}, std::size_t{2047}, std::size_t{2048}, std::size_t{2049}, std::size_t{70000}}) {
    std::vector<std::uint8_t> bytes(size);
    // The byte i * 7 wraps modulo 256, so neighbouring bytes differ and a misplaced or truncated
    // copy shows up.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
    ASSERT_EQ(RegSetValueExW(key.handle(), system_name("blob").c_str(), 0, REG_BINARY, bytes.data(),
                             static_cast<DWORD>(size)),
              ERROR_SUCCESS);
    EXPECT_EQ(query_raw_value(key, "blob"), (RegistryValue{bytes, REG_BINARY})) << size;
  }
}

TEST_F(RegistryKeys, QueryFailsWithTheSystemsCodes) {
  const RegistryKey key = create(path_);
  EXPECT_EQ(query_raw_value(key, "missing").error(), Win32Error{ERROR_FILE_NOT_FOUND});
  const std::vector<std::uint8_t> bytes = bytes_of(std::u16string(u"#850000") + u'\0');
  // A type beyond REG_QWORD, which the system stores as any other.
  ASSERT_EQ(RegSetValueExW(key.handle(), system_name("odd type").c_str(), 0, 12, bytes.data(),
                           static_cast<DWORD>(bytes.size())),
            ERROR_SUCCESS);
  // The system stores type 12 like any other, yet query_raw_value refuses it although its bytes
  // would decode as text.
  EXPECT_EQ(query_raw_value(key, "odd type").error(), Win32Error{ERROR_BAD_FILE_TYPE});
}

TEST_F(RegistryKeys, SettersWriteWhatTheValuesHold) {
  const RegistryKey key = create(path_);
  ASSERT_TRUE(set_string_value(key, "text", "\xC3\xA4#1"));
  ASSERT_TRUE(set_dword_value(key, "number", 0xFFFFFFFF));
  // Comparing with the builders' output ties the bytes written to exactly what
  // string_to_registry_value and dword_to_registry_value produce.
  EXPECT_EQ(query_raw_value(key, "text"), string_to_registry_value("\xC3\xA4#1"));
  EXPECT_EQ(query_raw_value(key, "number"), dword_to_registry_value(0xFFFFFFFF));
  // The second delete reports ERROR_FILE_NOT_FOUND unchanged; it is the store's delete_value that
  // treats this code as done.
  EXPECT_EQ(delete_raw_value(key, "number"), Win32Error{ERROR_SUCCESS});
  EXPECT_EQ(delete_raw_value(key, "number"), Win32Error{ERROR_FILE_NOT_FOUND});
}

TEST_F(RegistryKeys, AKeyOpenedForReadingRefusesChanges) {
  // Created only so the key exists; the writable handle is dropped at once, and the read-only one
  // below is used for the checks.
  create(path_);
  auto key = open_subkey(HKEY_CURRENT_USER, path_, 0, KEY_READ);
  ASSERT_TRUE(key);
  // KEY_READ lacks the rights to set or delete, so both calls fail with ERROR_ACCESS_DENIED, even
  // for a value that does not exist.
  EXPECT_EQ(set_dword_value(*key, "number", 1), std::unexpected(Win32Error{ERROR_ACCESS_DENIED}));
  EXPECT_EQ(delete_raw_value(*key, "number"), Win32Error{ERROR_ACCESS_DENIED});
}

}  // namespace
