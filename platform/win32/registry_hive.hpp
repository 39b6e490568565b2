#pragma once

// The current user's registry hive as REGEDIT4 text, the file behind the
// registry functions outside Windows:
//
//   REGEDIT4
//
//   [HKEY_CURRENT_USER\Software\Quillmere\Frostvale]
//   "glass"=dword:00000001
//   "fieldcolor"="#850000"
//   "name"=hex(7):61,00,00,00,00,00
//
// Texts ("name"="text") are REG_SZ values whose data is UTF-16 with one closing NUL;
// dword: is a REG_DWORD of 4 bytes, hex: a REG_BINARY, and hex(N): a value of type
// N (hexadecimal) whose data bytes are listed as stored (so hex(2): and hex(7):
// hold UTF-16). Other data of those types is written as hex(1): or hex(4):. Long
// hex lists go on over lines that end with a backslash. Blank lines and lines
// starting with ";" are kept. The file is UTF-8.
//
// A Hive keeps the text of every line it was read from, so that writing it back
// gives the same bytes; only a value that changes gets new text, in the form
// above. Plain data: one thread at a time.
//
// Not offered: other root keys, the deletion entries of .reg files ("[-key]",
// "name"=-), regedit's later text format. A key listed twice or a value named
// twice in one key does not parse: which one would count is not clear.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere_platform::win32 {

struct HiveEntry {
  std::string text;  // as in the file, line ends (and a value's continuation lines) included
  // A value's name (empty for the default value, written "@"); none for a key's
  // header line, a blank line or a comment.
  std::optional<std::u16string> name;
  std::uint32_t type = 0;
  std::vector<std::uint8_t> data;
};

struct HiveKey {
  std::u16string path;             // below HKEY_CURRENT_USER, joined by "\"; empty for that key itself
  std::vector<HiveEntry> entries;  // the header line first
};

struct Hive {
  std::vector<HiveEntry> preamble;  // the "REGEDIT4" line and what comes before the first key
  std::vector<HiveKey> keys;
};

struct HiveSyntaxError {
  std::size_t line = 0;  // counted from 1
  std::string reason;
};

std::expected<Hive, HiveSyntaxError> parse_hive(std::string_view text);

// The text of a hive with no keys: "REGEDIT4" and a blank line.
Hive empty_hive();

std::string hive_text(const Hive& hive);

// Whether a key or value name can stand in the text: no control characters and no
// unpaired surrogates.
bool fits_hive_text(std::u16string_view name);

HiveKey* find_key(Hive& hive, std::u16string_view path);
const HiveKey* find_key(const Hive& hive, std::u16string_view path);

// A key exists when it is listed or one of its subkeys is; the root always does.
bool key_exists(const Hive& hive, std::u16string_view path);

// Lists a key that is not listed yet, at the end after a blank line.
HiveKey& add_key(Hive& hive, std::u16string_view path);

const HiveEntry* find_value(const HiveKey& key, std::u16string_view name);

// Whether the hive changed: a value that already holds this type and data keeps
// its text. A new value goes after the key's last value.
bool set_value(HiveKey& key, std::u16string_view name, std::uint32_t type, std::span<const std::uint8_t> data);

// Whether the value was there.
bool delete_value(HiveKey& key, std::u16string_view name);

}  // namespace quillmere_platform::win32
