#pragma once
// For tests: real X input, as a user gives it, through the xdotool program (the
// one the build found). One run carries its commands in order ("mousemove",
// "400", "300", "key", "a"). One test thread.

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace quillmere_testing {

// Runs xdotool on `display` in `folder` (which keeps its output) until it ends;
// the error is xdotool's own text, or why it did not end well.
std::expected<void, std::string> xdotool(const std::string& display, const std::vector<std::string>& commands,
                                         const std::filesystem::path& folder);

}  // namespace quillmere_testing
