#pragma once
// What reading a small test face gives: "ok" or the error text.

#include <string>
#include <string_view>

#include "core/src/metadata/parser/parse_metadata.hpp"
#include "core/src/metadata/parser/test_faces.hpp"

namespace quillmere_core::metadata::test {

// The error text of reading the face, or "ok".
inline std::string read_outcome(std::string_view text, const settings::Settings& user = {}) {
  auto parsed = parse_metadata(text, user);
  return parsed ? std::string("ok") : parsed.error();
}

// The report line of a face that holds `tags` after the options below, or "ok".
// The options: glass (true), dial (#850000), hours (24), mood (calm).
inline std::string tag_outcome(std::string_view tags, std::string_view drawing = "") {
  std::string options = R"~(<option name="glass" value="true"/><option name="dial" value="#850000"/>)~"
                        R"~(<option name="hours" value="24"/><option name="mood" value="calm"/>)~";
  std::string outcome = read_outcome(face_with(options + std::string(tags), drawing));
  std::string_view heading = "Errors in the clock metadata:\n";
  if (outcome.starts_with(heading)) outcome.erase(0, heading.size());
  return outcome;
}

}  // namespace quillmere_core::metadata::test
