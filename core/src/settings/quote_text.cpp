#include "core/src/settings/quote_text.hpp"

#include <cstdint>

#include <fmt/format.h>

namespace quillmere_core::settings {

namespace {

// Above 0x10ffff, so no scalar that decode accepts can equal it.
constexpr char32_t not_utf8 = 0xffffffff;

// Decodes one UTF-8 scalar at the front of text; a malformed or truncated
// sequence gives not_utf8 and consumes one byte.
char32_t decode(std::string_view text, std::size_t& length) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    // text must not be empty, since byte(0) is read unchecked; quote_text only calls this while
    // text remains.
    const std::uint8_t lead = byte(0);
    length = 1;
    if (lead < 0x80) return lead;
    std::size_t count = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    // The lead byte's pattern 110xxxxx, 1110xxxx or 11110xxx gives the sequence length, the
    // payload bits kept from the lead, and the smallest scalar that length may carry.
    if ((lead & 0xe0) == 0xc0) {
        count = 2, value = lead & 0x1f, minimum = 0x80;
    } else if ((lead & 0xf0) == 0xe0) {
        count = 3, value = lead & 0x0f, minimum = 0x800;
    } else if ((lead & 0xf8) == 0xf0) {
        count = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        return not_utf8;
    }
    // A sequence cut short by the end of text is refused, still consuming only the lead byte.
    if (text.size() < count) return not_utf8;
    for (std::size_t i = 1; i < count; ++i) {
        if ((byte(i) & 0xc0) != 0x80) return not_utf8;
        // Example: for C3 A9 the lead leaves 0x03, then (0x03 << 6) | 0x29 gives 0xE9.
        value = (value << 6) | (byte(i) & 0x3f);
    }
    // Refuses overlong forms (C0 80 decodes to 0, under 0x80), values past 0x10ffff and
    // surrogates. An encoded surrogate ED A0 80 builds 0xD800, is refused here, and its two
    // continuation bytes are then each refused as leads, giving three rejected bytes.
    if (value < minimum || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) return not_utf8;
    length = count;
    return value;
}

// Controls, the invisible format characters and the non-characters.
bool printable(char32_t c) {
    if (c < 0x20 || (c >= 0x7f && c <= 0x9f)) return false;
    if (c == 0xad || c == 0x61c || c == 0x180e) return false;
    if ((c >= 0x200b && c <= 0x200f) || (c >= 0x2028 && c <= 0x202e) || (c >= 0x2060 && c <= 0x206f)) {
        return false;
    }
    // (c & 0xfffe) == 0xfffe catches the last two code points of every plane, such as U+FFFE,
    // U+FFFF and U+1FFFE.
    if (c == 0xfeff || (c >= 0xfff0 && c <= 0xfffb) || (c & 0xfffe) == 0xfffe) return false;
    if (c >= 0xe0000 && c <= 0xe0fff) return false;
    return true;
}

void append_utf8(std::string& out, char32_t c) {
    // Expects a scalar decode accepted, so at most 0x10ffff and at most four bytes.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xc0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xe0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    }
}

}  // namespace

std::string quote_text(std::string_view text) {
    std::string out = "\"";
    while (!text.empty()) {
        std::size_t length = 0;
        const char32_t c = decode(text, length);
        // An undecodable byte is escaped alone and skipped, so decoding resumes at the very next
        // byte; 0xff gives \x{ff}.
        if (c == not_utf8) {
            out += fmt::format("\\x{{{:x}}}", static_cast<std::uint8_t>(text.front()));
            text.remove_prefix(1);
            continue;
        }
        text.remove_prefix(length);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            case '\0': out += "\\0"; break;
            default:
                if (printable(c)) {
                    append_utf8(out, c);
                } else {
                    out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
                }
        }
    }
    out += '"';
    return out;
}

}  // namespace quillmere_core::settings
