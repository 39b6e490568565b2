# Shared build helpers. Includes are written from the repository root
# ("core/src/settings/rgb.hpp"); which headers a target sees is the layering's
# (cmake/layering.cmake).

# quillmere_test(NAME SOURCES src... LIBS lib...)
# A GoogleTest executable whose cases ctest lists one by one.
function(quillmere_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    DISCOVERY_TIMEOUT 120
    PROPERTIES TIMEOUT 300 ${ARG_PROPERTIES})
endfunction()

# quillmere_golden_test(NAME COMMAND exe args... [INPUT file] EXPECTED file)
# Runs the command (stdin from INPUT when given) and compares its standard output
# with EXPECTED byte for byte; a mismatch prints a unified diff.
function(quillmere_golden_test name)
  cmake_parse_arguments(ARG "" "INPUT;EXPECTED" "COMMAND" ${ARGN})
  list(GET ARG_COMMAND 0 exe)
  if(TARGET ${exe})
    list(POP_FRONT ARG_COMMAND)
    list(PREPEND ARG_COMMAND $<TARGET_FILE:${exe}>)
  endif()
  string(ASCII 31 separator)
  string(REPLACE ";" "${separator}" encoded "${ARG_COMMAND}")
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND}
      "-DCOMMAND=${encoded}"
      "-DINPUT=${ARG_INPUT}"
      "-DEXPECTED=${ARG_EXPECTED}"
      "-DACTUAL=${CMAKE_CURRENT_BINARY_DIR}/${name}.actual"
      -P ${PROJECT_SOURCE_DIR}/cmake/golden.cmake
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  set_tests_properties(${name} PROPERTIES TIMEOUT 300)
endfunction()

# quillmere_embed(TARGET target SYMBOL name FILE path)
# Carries a file in the binary. The generated header "embedded/<name>.hpp" declares
#   std::span<const std::byte> quillmere_embedded::<name>();
# whose bytes are aligned to 8 (SPIR-V words read straight from them).
function(quillmere_embed)
  cmake_parse_arguments(ARG "" "TARGET;SYMBOL;FILE" "" ${ARGN})
  get_filename_component(input ${ARG_FILE} ABSOLUTE)
  set(out_dir ${PROJECT_BINARY_DIR}/generated/embedded)
  set(source ${out_dir}/${ARG_SYMBOL}.cpp)
  add_custom_command(
    OUTPUT ${source} ${out_dir}/${ARG_SYMBOL}.hpp
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUT_DIR=${out_dir} -DSYMBOL=${ARG_SYMBOL}
            -P ${PROJECT_SOURCE_DIR}/cmake/embed.cmake
    DEPENDS ${input} ${PROJECT_SOURCE_DIR}/cmake/embed.cmake
    COMMENT "Embedding ${ARG_FILE}"
    VERBATIM)
  target_sources(${ARG_TARGET} PRIVATE ${source} ${out_dir}/${ARG_SYMBOL}.hpp)
  target_include_directories(${ARG_TARGET} PUBLIC ${PROJECT_BINARY_DIR}/generated)
endfunction()
