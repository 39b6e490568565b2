#pragma once
// How the program reads its command line the way Windows starts a screen saver:
// which mode the first argument picks, and the preview's parent window handle.
// Plain functions; any thread (the face-file test asks the file system).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quillmere_windows {

enum class Mode {
  FullScreen,  // the built-in face full screen (no argument, /s, anything not below)
  Dialog,      // /c: the settings dialog
  Preview,     // /p HANDLE: inside the control panel's preview window
  FaceFile,    // a face file named by the first argument, full screen
};

// The mode of the process arguments (the first is the program's own path).
// A key is the first argument up to its first ":", lower-cased, of exactly 2
// bytes: "/s" or "-s", "/c" or "-c", "/p" or "-p". Otherwise the whole argument
// names a face file when it is at least 4 bytes ending in ".svg" or ".swf"
// (letter case counts), or when it names anything that exists.
Mode pick_mode(std::span<const std::string> arguments);

// The preview's parent handle: trimmed of white space, an optional "+" and one
// or more decimal digits that fit 64 bits unsigned; none for anything else.
std::optional<std::uint64_t> parse_preview_handle(std::string_view text);

}  // namespace quillmere_windows
