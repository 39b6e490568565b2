#include "core/src/metadata/parser/metadata_limits.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "core/src/metadata/formula/formula_program.hpp"
#include "core/src/metadata/parser/parse_metadata.hpp"
#include "core/src/metadata/parser/test_faces.hpp"

namespace quillmere_core::metadata {
namespace {

using test::face_with;

std::string options(std::size_t count, std::size_t value_bytes = 1) {
  std::string tags;
  for (std::size_t i = 0; i < count; ++i) {
    tags += fmt::format(R"~(<option name="o{}" value="{}"/>)~", i, std::string(value_bytes, 'w'));
  }
  return tags;
}

std::string shows(std::size_t count, std::string_view value = "true") {
  std::string tags;
  for (std::size_t i = 0; i < count; ++i) tags += fmt::format(R"~(<show id="g" value="{}"/>)~", value);
  return tags;
}

// Faces at a bound are read in full; one past it is refused with the bound's
// message as the whole report, before anything of the face is read.
TEST(MetadataLimits, AFaceAtEveryBoundIsReadAndOnePastItIsRefusedByName) {
  struct Case {
    const char* name;
    std::string tags;
    std::string refusal;  // empty: read
  };
  const std::string heading = "Errors in the clock metadata:\n";
  const Case cases[] = {
      {"the most options and actions", options(max_face_options) + shows(max_face_actions), ""},
      {"one option too many", options(max_face_options + 1),
       heading + "The face declares 1001 options; at most 1000 are read"},
      {"one action too many", shows(max_face_actions + 1),
       heading + "The face declares 10001 actions; at most 10000 are read"},
      // The parts of a digital clock are formulas too.
      {"digital clock parts over the actions",
       shows(max_face_actions - 2) + R"~(<digital-clock><hour1 id="h"/><minute1 id="m"/></digital-clock>)~",
       heading + "The face declares 10001 actions; at most 10000 are read"},
      {"the longest option value", options(1, max_face_option_value_bytes), ""},
      {"an option value one byte too long", options(1, max_face_option_value_bytes + 1),
       heading + "The option \"o0\" has a value of 257 bytes; at most 256 are read"},
      {"options with too much text in all", options(300, 250),
       heading + "The face's options hold 76090 bytes of names and values; at most 65536 are read"},
      {"actions with too much text in all", shows(5, std::string(300000, '1')),
       heading + "The face's actions hold 1500005 bytes of formulas and names; at most 1048576 are read"},
      // The bounds come before the options are read, so a broken option among
      // too many is not what the report names.
      {"a broken option among too many", options(max_face_options) + R"~(<option name="x"/>)~",
       heading + "The face declares 1001 options; at most 1000 are read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto read = parse_metadata(face_with(c.tags, R"~(<g id="g"/><g id="h"/><g id="m"/>)~"), {});
    if (c.refusal.empty()) {
      EXPECT_TRUE(read.has_value()) << read.error();
    } else {
      ASSERT_FALSE(read.has_value());
      EXPECT_EQ(read.error(), c.refusal);
    }
  }
}

// Every formula of a face shares the one table of its options, so that the face
// costs memory as options plus formulas, and each formula sees every option.
TEST(MetadataLimits, EveryFormulaOfAFaceSharesOneTableOfItsOptions) {
  std::string tags = options(max_face_options);
  for (std::size_t i = 0; i < 100; ++i) {
    tags += fmt::format(R"~(<show id="g" value="$o{} == &quot;w&quot;"/>)~", i * 10);
  }
  const auto read = parse_metadata(face_with(tags, R"~(<g id="g"/>)~"), {});
  ASSERT_TRUE(read.has_value()) << read.error();
  ASSERT_EQ(read->actions.size(), 100u);
  const FormulaVariables* shared = nullptr;
  for (const StyleAction& action : read->actions) {
    EXPECT_EQ(evaluate_formula(action.value, std::nullopt), FormulaValue::boolean(true)) << action.value.text;
    const auto* program = dynamic_cast<const FormulaProgram*>(action.value.formula.get());
    ASSERT_NE(program, nullptr);
    if (shared == nullptr) shared = &program->variables.list();
    EXPECT_EQ(&program->variables.list(), shared) << action.value.text;
  }
  EXPECT_EQ(shared->size(), max_face_options);
}

}  // namespace
}  // namespace quillmere_core::metadata
