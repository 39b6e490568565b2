// The registry functions' Win32 meaning, run against ours on Linux and the
// system's under Windows (Wine in CI), so that both answer alike.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/win32/registry_api.hpp"
#include "platform/win32/testing/scoped_hive.hpp"

namespace {

using Text = std::basic_string<WCHAR>;

// Widens each byte to one unit, so only ASCII comes out as the same characters.
Text text(std::string_view ascii) { return {ascii.begin(), ascii.end()}; }

// Each test gets a newly created key under HKEY_CURRENT_USER at path_, open with full access in
// key_ and closed after the test.
class RegistryApi : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, &key_, nullptr),
              ERROR_SUCCESS);
  }
  void TearDown() override { RegCloseKey(key_); }

  // Stores data under name in the fixture's key; the size passed is the vector's, so an empty
  // vector gives a zero-size value.
  LONG set(std::string_view name, DWORD type, const std::vector<BYTE>& data) {
    return RegSetValueExW(key_, text(name).c_str(), 0, type, data.data(), static_cast<DWORD>(data.size()));
  }

  // A key of this run's own, also where the registry is shared between runs.
  const Text path_ = text("Software\\Quillmere Tests\\Api " + std::to_string(std::random_device{}()));
  HKEY key_ = nullptr;

 private:
  quillmere_platform::win32::testing::ScopedHive hive_;
};

// With no buffer the query reports only size and type; with 4 bytes of room for 5 it fails and
// asks for 5; with 8 it succeeds and reports the 5 bytes written.
TEST_F(RegistryApi, QueryReportsTheSizeAndTypeAndAsksForRoom) {
  const std::vector<BYTE> data = {1, 2, 3, 4, 5};
  ASSERT_EQ(set("blob", REG_BINARY, data), ERROR_SUCCESS);
  DWORD type = 0;
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExW(key_, text("blob").c_str(), nullptr, &type, nullptr, &size), ERROR_SUCCESS)
      << "no buffer: the size alone";
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(type, REG_BINARY);

  // Filled with 0xEE so that bytes the query did not write stand out.
  std::vector<BYTE> buffer(8, 0xEE);
  size = 4;
  EXPECT_EQ(RegQueryValueExW(key_, text("blob").c_str(), nullptr, &type, buffer.data(), &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 5u) << "the size needed";
  size = 8;
  EXPECT_EQ(RegQueryValueExW(key_, text("blob").c_str(), nullptr, &type, buffer.data(), &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(std::vector<BYTE>(buffer.begin(), buffer.begin() + 5), data);
}

// GLASS after Glass replaces the one value, so reading glass gives 2; a non-ASCII name is found
// under its upper-case form, and the key path matches in upper case.
TEST_F(RegistryApi, NamesAreComparedWithoutRegardToCase) {
  ASSERT_EQ(set("Glass", REG_DWORD, {1, 0, 0, 0}), ERROR_SUCCESS);
  ASSERT_EQ(set("GLASS", REG_DWORD, {2, 0, 0, 0}), ERROR_SUCCESS) << "the same value";
  const Text umlaut = {char16_t(0xE4), u'x'};  // "äx"; found as "ÄX"
  ASSERT_EQ(RegSetValueExW(key_, umlaut.c_str(), 0, REG_DWORD, std::vector<BYTE>{3, 0, 0, 0}.data(), 4), ERROR_SUCCESS);

  BYTE data[4] = {};
  DWORD size = 4;
  EXPECT_EQ(RegQueryValueExW(key_, text("glass").c_str(), nullptr, nullptr, data, &size), ERROR_SUCCESS);
  EXPECT_EQ(data[0], 2);
  const Text upper_umlaut = {char16_t(0xC4), u'X'};
  EXPECT_EQ(RegQueryValueExW(key_, upper_umlaut.c_str(), nullptr, nullptr, data, &size), ERROR_SUCCESS);
  EXPECT_EQ(data[0], 3);

  HKEY upper = nullptr;
  Text upper_path = path_;
  // Only ASCII letters are raised; the random number in the path is left as it is.
  for (auto& unit : upper_path) unit = (unit >= u'a' && unit <= u'z') ? WCHAR(unit - 32) : unit;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, upper_path.c_str(), 0, KEY_READ, &upper), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExW(upper, text("gLaSs").c_str(), nullptr, nullptr, data, &size), ERROR_SUCCESS);
  RegCloseKey(upper);
}

TEST_F(RegistryApi, PathsAndKeys) {
  HKEY key = nullptr;
  const Text leading = text("\\") + path_;
  // A sub-key may not start with a backslash, while a trailing one is accepted.
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, leading.c_str(), 0, KEY_READ, &key), ERROR_BAD_PATHNAME);
  const Text trailing = path_ + text("\\");
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, trailing.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);

  // A parent of a key exists; a key opened below another one adds to its path.
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, text("Software\\Quillmere Tests").c_str(), 0, KEY_READ, &key),
            ERROR_SUCCESS);
  RegCloseKey(key);
  HKEY child = nullptr;
  DWORD disposition = 0;
  // Two new levels at once; the disposition says the key was created rather than opened.
  ASSERT_EQ(RegCreateKeyExW(key_, text("a\\b").c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                            &child, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  RegCloseKey(child);
  // Created below key_ as a\b and opened from the root as A\B: a child's path is its parent's path
  // plus its own, compared without regard to case.
  const Text child_path = path_ + text("\\A\\B");
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, child_path.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);
  // A sub-key that was never created is not found, while the parent opened above exists only
  // because a key lies below it.
  EXPECT_EQ(RegOpenKeyExW(key_, text("missing").c_str(), 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);

  EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS) << "predefined keys stay open";
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  // A handle closed once is no longer valid, so a second close fails.
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
}

// Each call here breaks one Win32 rule and must get the code Win32 gives for it.
TEST_F(RegistryApi, RefusesWhatWin32Refuses) {
  DWORD reserved = 0;
  DWORD size = 4;
  BYTE data[4] = {};
  EXPECT_EQ(RegQueryValueExW(key_, text("x").c_str(), nullptr, nullptr, data, &size), ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(set("x", REG_DWORD, {1, 0, 0, 0}), ERROR_SUCCESS);
  // The reserved pointer must be null, and a data buffer needs a size pointer with it.
  EXPECT_EQ(RegQueryValueExW(key_, text("x").c_str(), &reserved, nullptr, data, &size), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegQueryValueExW(key_, text("x").c_str(), nullptr, nullptr, data, nullptr), ERROR_INVALID_PARAMETER);
  // A null data pointer with a nonzero size.
  EXPECT_EQ(RegSetValueExW(key_, text("x").c_str(), 0, REG_BINARY, nullptr, 4), ERROR_NOACCESS);
  // 16383 units is the longest value name accepted; one unit more is refused.
  EXPECT_EQ(set(std::string(16383, 'n'), REG_DWORD, {1, 0, 0, 0}), ERROR_SUCCESS);
  EXPECT_EQ(set(std::string(16384, 'n'), REG_DWORD, {1, 0, 0, 0}), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegDeleteValueW(key_, text("x").c_str()), ERROR_SUCCESS);
  // Deleting a value that is gone answers ERROR_FILE_NOT_FOUND, as querying one does.
  EXPECT_EQ(RegDeleteValueW(key_, text("x").c_str()), ERROR_FILE_NOT_FOUND);

  HKEY reading = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, KEY_READ, &reading), ERROR_SUCCESS);
  // A key opened with KEY_READ lacks KEY_SET_VALUE, so changing or deleting its values is refused.
  EXPECT_EQ(RegSetValueExW(reading, text("x").c_str(), 0, REG_DWORD, data, 4), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteValueW(reading, text("x").c_str()), ERROR_ACCESS_DENIED);
  RegCloseKey(reading);
}

}  // namespace
