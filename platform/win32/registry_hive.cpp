/*
 * Reads and writes the REGEDIT4 text of the current user's hive as a Hive, a preamble plus one
 * HiveKey per bracketed header. Each HiveKey holds entries for its header, blank lines, comments
 * and values. Every entry keeps its raw text, so hive_text gives back a parsed file byte for byte,
 * and an edit rewrites only the entries it touches. Value entries also carry the decoded name,
 * type and data, which find_value, set_value and delete_value work on. Names and paths are
 * compared by same_registry_name, which upper-cases each UTF-16 unit. The expected order is
 * parse_hive or empty_hive, then lookups and edits, then hive_text.
 */
#include "platform/win32/registry_hive.hpp"

#include <algorithm>
#include <unordered_set>

#include <fmt/format.h>

#include "platform/win32/utf16.hpp"
#include "tallyform/src/unicode/unicode_tables.hpp"
#include "tallyform/src/unicode/utf8.hpp"

namespace quillmere_platform::win32 {

namespace {

constexpr std::string_view header_line = "REGEDIT4";
constexpr std::string_view root_name = "HKEY_CURRENT_USER";
constexpr std::uint32_t reg_sz = 1;
constexpr std::uint32_t reg_binary = 3;
constexpr std::uint32_t reg_dword = 4;
constexpr std::size_t hex_line_width = 77;  // regedit's lines stay within 80 columns

// ASCII is handled directly; lone surrogate units have no case and pass through.
char16_t upper_unit(char16_t unit) {
  // Names are nearly always ASCII; the table is for the rest.
  if (unit < 0x80) return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - (u'a' - u'A')) : unit;
  if (unit >= 0xD800 && unit <= 0xDFFF) return unit;
  const std::u32string_view upper = tallyform::unicode::uppercase_mapping(unit);
  // Only single units that map to a single unit of the same plane change.
  if (upper.size() == 1 && upper[0] < 0x10000) return static_cast<char16_t>(upper[0]);
  return unit;
}

// Leading blanks are only spaces and tabs, trailing ones also take line ends. For "\n" alone,
// first is 0 and last is npos, so the length npos + 1 wraps to 0 and the result is empty.
std::string_view trim_blanks(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// The line without its line end and the blanks after it.
std::string_view line_content(std::string_view line) {
  const auto last = line.find_last_not_of(" \t\r\n");
  return last == std::string_view::npos ? std::string_view{} : line.substr(0, last + 1);
}

// Each line keeps its '\n', so joining them gives the text back; the last line may have none, and
// an empty text gives no lines.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const auto length = end == std::string_view::npos ? text.size() : end + 1;
    lines.push_back(text.substr(0, length));
    text.remove_prefix(length);
  }
  return lines;
}

std::optional<unsigned> hex_digit(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
  return std::nullopt;
}

// One to `max_digits` hexadecimal digits and nothing else.
std::optional<std::uint32_t> parse_hex_number(std::string_view text, std::size_t max_digits) {
  if (text.empty() || text.size() > max_digits) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : text) {
    const auto digit = hex_digit(c);
    if (!digit) return std::nullopt;
    value = value * 16 + *digit;
  }
  return value;
}

// A quoted name or text: the backslash and the double quote are escaped.
std::string quoted(std::u16string_view units) {
  std::string out = "\"";
  for (char c : utf8_from_utf16(units)) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

// Reads a quoted text at the start of `rest` and moves past it.
std::optional<std::string> take_quoted(std::string_view& rest) {
  if (rest.empty() || rest.front() != '"') return std::nullopt;
  std::string text;
  for (std::size_t i = 1; i < rest.size(); ++i) {
    const char c = rest[i];
    if (c == '"') {
      rest.remove_prefix(i + 1);
      return text;
    }
    if (c == '\\') {
      if (i + 1 == rest.size() || (rest[i + 1] != '\\' && rest[i + 1] != '"')) return std::nullopt;
      ++i;
    }
    text += rest[i];
  }
  return std::nullopt;
}

// The text of REG_SZ data that the quoted form gives back exactly: UTF-16 with one
// closing NUL, nothing the file cannot hold.
std::optional<std::u16string> plain_text_of(std::span<const std::uint8_t> data) {
  if (data.size() < 2 || data.size() % 2 != 0) return std::nullopt;
  std::u16string units = utf16le_units(data);
  if (units.back() != u'\0') return std::nullopt;
  units.pop_back();
  if (!fits_hive_text(units)) return std::nullopt;
  return units;
}

// A REG_SZ text that plain_text_of accepts is written quoted, a 4-byte REG_DWORD as dword:, and
// anything else as hex: or hex(type):.
std::string value_text(std::u16string_view name, std::uint32_t type, std::span<const std::uint8_t> data) {
  std::string out = name.empty() ? std::string("@") : quoted(name);
  out += '=';
  if (type == reg_sz) {
    if (const auto text = plain_text_of(data)) return out + quoted(*text) + "\n";
  }
  if (type == reg_dword && data.size() == 4) {
    const std::uint32_t number =
        data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<std::uint32_t>(data[3]) << 24);
    return out + fmt::format("dword:{:08x}\n", number);
  }
  out += type == reg_binary ? std::string("hex:") : fmt::format("hex({:x}):", type);
  std::size_t column = out.size();
  for (std::size_t i = 0; i < data.size(); ++i) {
    // Each byte takes three columns with its comma; when the next would pass column 77, the line
    // ends with a backslash and continues indented by two spaces.
    if (column + 3 > hex_line_width) {
      out += "\\\n  ";
      column = 2;
    }
    out += fmt::format("{:02x}", data[i]);
    column += 2;
    if (i + 1 < data.size()) {
      out += ',';
      ++column;
    }
  }
  return out + "\n";
}

// A blank list gives empty data. Each comma-separated item must be one or two hex digits after
// trimming, so a trailing comma leaves an empty item and fails.
std::optional<std::vector<std::uint8_t>> parse_hex_bytes(std::string_view list) {
  std::vector<std::uint8_t> data;
  if (trim_blanks(list).empty()) return data;
  while (true) {
    const auto comma = list.find(',');
    const auto byte = parse_hex_number(trim_blanks(list.substr(0, comma)), 2);
    if (!byte) return std::nullopt;
    data.push_back(static_cast<std::uint8_t>(*byte));
    if (comma == std::string_view::npos) return data;
    list.remove_prefix(comma + 1);
  }
}

// content is never empty here, since parse_hive only passes lines starting with '"' or '@'.
std::expected<HiveEntry, std::string> parse_value(std::string_view content) {
  HiveEntry entry;
  std::string_view rest = content;
  if (rest.front() == '@') {
    entry.name = std::u16string();
    rest.remove_prefix(1);
  } else {
    const auto name = take_quoted(rest);
    if (!name) return std::unexpected("a value name must be quoted");
    entry.name = utf16_from_utf8(*name);
    // A quoted empty name would be a second spelling of the default value, so only @ is accepted
    // for it.
    if (entry.name->empty()) return std::unexpected("the default value is written @");
  }
  rest = trim_blanks(rest);
  if (rest.empty() || rest.front() != '=') return std::unexpected("a value name must be followed by =");
  rest = trim_blanks(rest.substr(1));
  if (!rest.empty() && rest.front() == '"') {
    const auto text = take_quoted(rest);
    // Nothing may follow the closing quote.
    if (!text || !rest.empty()) return std::unexpected("a text must be quoted, with \\\\ and \\\" inside");
    entry.type = reg_sz;
    entry.data = utf16le_bytes(utf16_from_utf8(*text));
    // Stored with the closing NUL unit that Win32 REG_SZ data carries.
    entry.data.insert(entry.data.end(), {0, 0});
    return entry;
  }
  if (rest.starts_with("dword:")) {
    // No blanks may follow the digits here, but rest was already trimmed at its end.
    const auto number = parse_hex_number(rest.substr(6), 8);
    if (!number) return std::unexpected("dword: needs one to eight hexadecimal digits");
    entry.type = reg_dword;
    for (int shift = 0; shift < 32; shift += 8) entry.data.push_back(static_cast<std::uint8_t>(*number >> shift));
    return entry;
  }
  std::string_view list;
  if (rest.starts_with("hex:")) {
    entry.type = reg_binary;
    list = rest.substr(4);
  } else if (rest.starts_with("hex(")) {
    const auto close = rest.find("):");
    // The type sits between "hex(" and "):", as in hex(2):41,00.
    const auto type = close == std::string_view::npos ? std::nullopt : parse_hex_number(rest.substr(4, close - 4), 8);
    if (!type) return std::unexpected("hex( needs a hexadecimal type and then ):");
    entry.type = *type;
    list = rest.substr(close + 2);
  } else {
    return std::unexpected("a value must be a quoted text, dword: or hex");
  }
  auto data = parse_hex_bytes(list);
  if (!data) return std::unexpected("hex data must be bytes of two hexadecimal digits between commas");
  entry.data = std::move(*data);
  return entry;
}

// Names as the registry compares them: each UTF-16 unit upper-cased.
bool same_registry_name(std::u16string_view a, std::u16string_view b) {
  return std::ranges::equal(a, b, [](char16_t x, char16_t y) { return upper_unit(x) == upper_unit(y); });
}

// The path below HKEY_CURRENT_USER of a header's bracketed text.
std::optional<std::u16string> parse_key_path(std::string_view text) {
  std::u16string path;
  std::size_t component = 0;
  while (true) {
    const auto slash = text.find('\\');
    const std::string_view name = text.substr(0, slash);
    if (name.empty()) return std::nullopt;
    const std::u16string units = utf16_from_utf8(name);
    if (component == 0) {
      if (!same_registry_name(units, utf16_from_utf8(root_name))) return std::nullopt;
    } else {
      if (component > 1) path += u'\\';
      path += units;
    }
    ++component;
    if (slash == std::string_view::npos) return path;
    text.remove_prefix(slash + 1);
  }
}

// A line that is not a value: a key's header, a blank line or a comment.
HiveEntry plain_line(std::string text) { return {std::move(text), std::nullopt, 0, {}}; }

// Values are the only entries with a name.
bool is_blank_line(const HiveEntry& entry) { return !entry.name && trim_blanks(entry.text).empty(); }

// A name as same_registry_name compares it, so that names can be looked up in a set.
std::u16string folded_name(std::u16string_view name) {
  std::u16string folded(name);
  std::ranges::transform(folded, folded.begin(), upper_unit);
  return folded;
}

// An empty parent is the root, above every path. "Software\X" lies below "software" because the
// unit after its first 8 is a backslash, whereas "SoftwareX" does not.
bool is_subkey_of(std::u16string_view path, std::u16string_view parent) {
  if (parent.empty()) return true;
  return path.size() > parent.size() && path[parent.size()] == u'\\' &&
         same_registry_name(path.substr(0, parent.size()), parent);
}

}  // namespace

// Control characters and DEL would break a line of the file, and unpaired surrogates cannot be
// written as UTF-8; a high surrogate followed by a low one is skipped as a pair.
bool fits_hive_text(std::u16string_view name) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char16_t unit = name[i];
    if (unit < 0x20 || unit == 0x7F) return false;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (i + 1 == name.size() || name[i + 1] < 0xDC00 || name[i + 1] > 0xDFFF) return false;
      ++i;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

std::expected<Hive, HiveSyntaxError> parse_hive(std::string_view text) {
  if (!tallyform::unicode::is_valid_utf8(text)) return std::unexpected(HiveSyntaxError{0, "the file is not UTF-8"});
  const std::vector<std::string_view> lines = split_lines(text);
  // Compared after the line end and trailing blanks are dropped, so a file with CRLF line ends
  // still parses.
  if (lines.empty() || line_content(lines[0]) != header_line) {
    return std::unexpected(HiveSyntaxError{1, "the first line must be REGEDIT4"});
  }
  Hive hive;
  hive.preamble.push_back(plain_line(std::string(lines[0])));
  // The names seen so far, folded, so that a large file is read in one pass
  // rather than comparing each name with all before it.
  std::unordered_set<std::u16string> key_paths;
  std::unordered_set<std::u16string> value_names;  // of the last key
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::size_t line_number = i + 1;
    const std::string_view content = trim_blanks(line_content(lines[i]));
    // Lines before the first key belong to the preamble; the rest belong to the latest key.
    std::vector<HiveEntry>& entries = hive.keys.empty() ? hive.preamble : hive.keys.back().entries;
    if (content.empty() || content.front() == ';') {
      entries.push_back(plain_line(std::string(lines[i])));
      continue;
    }
    if (content.front() == '[') {
      if (content.back() != ']') return std::unexpected(HiveSyntaxError{line_number, "a key line must end with ]"});
      const auto path = parse_key_path(content.substr(1, content.size() - 2));
      if (!path) {
        return std::unexpected(HiveSyntaxError{line_number, "a key must be HKEY_CURRENT_USER or a path below it"});
      }
      // Two headers differing only in case are the same key.
      if (!key_paths.insert(folded_name(*path)).second) {
        return std::unexpected(HiveSyntaxError{line_number, "the key is listed twice"});
      }
      // A new set rather than clear() (or "= {}", which is clear() too), whose
      // cost is the buckets that a key with many values left behind: paid again
      // for every later key, it made a file of many values and many keys cost
      // the square of its size.
      std::unordered_set<std::u16string>().swap(value_names);
      hive.keys.push_back({*path, {plain_line(std::string(lines[i]))}});
      continue;
    }
    if (content.front() != '"' && content.front() != '@') {
      return std::unexpected(HiveSyntaxError{line_number, "not a key, a value or a comment"});
    }
    if (hive.keys.empty()) return std::unexpected(HiveSyntaxError{line_number, "a value must follow a key"});
    // A value goes on over the lines that end with a backslash.
    std::string raw(lines[i]);
    std::string logical(content);
    // A line ending in a backslash continues on the next, trimmed; a backslash on the last line
    // stays in the text passed to parse_value.
    while (logical.ends_with('\\') && i + 1 < lines.size()) {
      logical.pop_back();
      ++i;
      raw += lines[i];
      logical += trim_blanks(line_content(lines[i]));
    }
    auto entry = parse_value(logical);
    // The error names the line where the value starts, not where a continued value ended.
    if (!entry) return std::unexpected(HiveSyntaxError{line_number, entry.error()});
    // parse_value always sets a name, so dereferencing it here is sound.
    if (!value_names.insert(folded_name(*entry->name)).second) {
      return std::unexpected(HiveSyntaxError{line_number, "the value is named twice in its key"});
    }
    // The raw lines, continuations included, keep their layout, so an unchanged value is written
    // back exactly as read.
    entry->text = std::move(raw);
    hive.keys.back().entries.push_back(std::move(*entry));
  }
  return hive;
}

// The header and one blank line, so the first add_key follows the blank line already there.
Hive empty_hive() {
  Hive hive;
  hive.preamble.push_back(plain_line(std::string(header_line) + "\n"));
  hive.preamble.push_back(plain_line("\n"));
  return hive;
}

std::string hive_text(const Hive& hive) {
  std::string text;
  for (const HiveEntry& entry : hive.preamble) text += entry.text;
  for (const HiveKey& key : hive.keys) {
    for (const HiveEntry& entry : key.entries) text += entry.text;
  }
  return text;
}

HiveKey* find_key(Hive& hive, std::u16string_view path) {
  return const_cast<HiveKey*>(find_key(static_cast<const Hive&>(hive), path));
}

// A linear search that returns the first match; parse_hive refuses duplicate paths, so a parsed
// hive has at most one.
const HiveKey* find_key(const Hive& hive, std::u16string_view path) {
  for (const HiveKey& key : hive.keys) {
    if (same_registry_name(key.path, path)) return &key;
  }
  return nullptr;
}

// A path also exists when only keys below it are listed, as in Win32:
// [HKEY_CURRENT_USER\Software\X] makes "Software" exist. A hive with no keys has none.
bool key_exists(const Hive& hive, std::u16string_view path) {
  return std::ranges::any_of(hive.keys, [&](const HiveKey& key) {
    return same_registry_name(key.path, path) || is_subkey_of(key.path, path);
  });
}

// Does not look for an existing key of this path. The reference it returns points into hive.keys,
// so a later push_back can invalidate it.
HiveKey& add_key(Hive& hive, std::u16string_view path) {
  std::vector<HiveEntry>& last = hive.keys.empty() ? hive.preamble : hive.keys.back().entries;
  // A file may end without a line end; without one the new header would join its last line.
  if (!last.back().text.ends_with('\n')) last.back().text += '\n';
  if (!is_blank_line(last.back())) last.push_back(plain_line("\n"));
  std::string header = "[" + std::string(root_name);
  if (!path.empty()) header += "\\" + utf8_from_utf16(path);
  hive.keys.push_back({std::u16string(path), {plain_line(header + "]\n"), plain_line("\n")}});
  return hive.keys.back();
}

const HiveEntry* find_value(const HiveKey& key, std::u16string_view name) {
  for (const HiveEntry& entry : key.entries) {
    if (entry.name && same_registry_name(*entry.name, name)) return &entry;
  }
  return nullptr;
}

// Returns false when the value already has this type and these bytes, so the caller can skip
// writing. An existing value keeps its own spelling of the name and only its text is rebuilt.
bool set_value(HiveKey& key, std::u16string_view name, std::uint32_t type, std::span<const std::uint8_t> data) {
  if (auto* entry = const_cast<HiveEntry*>(find_value(key, name))) {
    if (entry->type == type && std::ranges::equal(entry->data, data)) return false;
    entry->type = type;
    entry->data.assign(data.begin(), data.end());
    entry->text = value_text(*entry->name, type, data);
    return true;
  }
  // After the last value (or the header), before the blank lines and comments that close the key.
  auto place = key.entries.begin() + 1;
  for (auto it = key.entries.begin() + 1; it != key.entries.end(); ++it) {
    if (it->name) place = it + 1;
  }
  HiveEntry entry{value_text(name, type, data), std::u16string(name), type, {data.begin(), data.end()}};
  // A last line without a line end would otherwise run into the new value.
  if (place != key.entries.begin() && !(place - 1)->text.ends_with('\n')) (place - 1)->text += '\n';
  key.entries.insert(place, std::move(entry));
  return true;
}

// Erases the whole entry, continuation lines included; returns false when no value of that name is
// there.
bool delete_value(HiveKey& key, std::u16string_view name) {
  const auto it = std::ranges::find_if(
      key.entries, [&](const HiveEntry& entry) { return entry.name && same_registry_name(*entry.name, name); });
  if (it == key.entries.end()) return false;
  key.entries.erase(it);
  return true;
}

}  // namespace quillmere_platform::win32
