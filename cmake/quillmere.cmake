# Shared build helpers. Includes are written from the repository root
# ("core/src/settings/rgb.hpp"); which headers a target sees is the layering's
# (cmake/layering.cmake).

# Every test says with LABELS what it needs, so that a run can pick its tests:
#   unit     none of what follows: no GPU, no X server, no run of the program;
#            the fast tests (ctest -L unit)
#   gpu      a GPU device (lavapipe, under the validation layers)
#   x11      the tests' own X server
#   e2e      the quillmere program itself, run as a user runs it
#   threads  threads of its own, or objects shared between threads: the tests
#            that tools/sanitize.sh thread runs under ThreadSanitizer
# A test is unit, or needs one or more of gpu, x11 and e2e; threads goes with
# either. A test without labels, or with one not listed here, stops the configure.
set(QUILLMERE_TEST_LABELS unit gpu x11 e2e threads)

function(_quillmere_check_labels test labels)
  set(problem "")
  set(needs ${labels})
  list(REMOVE_ITEM needs unit threads)
  foreach(label IN LISTS labels)
    if(NOT label IN_LIST QUILLMERE_TEST_LABELS)
      set(problem "'${label}' is not a test label")
    endif()
  endforeach()
  if(NOT labels)
    set(problem "it has no LABELS")
  elseif(NOT problem AND "unit" IN_LIST labels AND needs)
    set(problem "a unit test needs none of gpu, x11 and e2e")
  elseif(NOT problem AND NOT "unit" IN_LIST labels AND NOT needs)
    set(problem "it is neither unit nor needs gpu, x11 or e2e")
  endif()
  if(problem)
    list(JOIN QUILLMERE_TEST_LABELS ", " known)
    message(SEND_ERROR
      "Test ${test} (${CMAKE_CURRENT_LIST_FILE}): ${problem}. Give it LABELS from "
      "${known}, as cmake/quillmere.cmake explains.")
  endif()
  set_property(GLOBAL APPEND PROPERTY QUILLMERE_LABELLED_TESTS ${test})
endfunction()

# quillmere_test(NAME SOURCES src... LIBS lib... LABELS label... [PROPERTIES name value...])
# A GoogleTest executable whose cases ctest lists one by one.
function(quillmere_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS;PROPERTIES" ${ARGN})
  _quillmere_check_labels(${name} "${ARG_LABELS}")
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    DISCOVERY_TIMEOUT 120
    PROPERTIES TIMEOUT 300 ${ARG_PROPERTIES})
  # The cases get their labels from a file that ctest reads after their list:
  # gtest_discover_tests hands PROPERTIES on as one flat list, which would split
  # a list of labels.
  set(label_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
  file(WRITE ${label_file}
    "if(${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${ARG_LABELS}\")\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${label_file})
endfunction()

# quillmere_label_tests(TEST... LABELS label...)
# Labels tests made with add_test.
function(quillmere_label_tests)
  cmake_parse_arguments(ARG "" "" "LABELS" ${ARGN})
  foreach(test IN LISTS ARG_UNPARSED_ARGUMENTS)
    _quillmere_check_labels(${test} "${ARG_LABELS}")
  endforeach()
  set_tests_properties(${ARG_UNPARSED_ARGUMENTS} PROPERTIES LABELS "${ARG_LABELS}")
endfunction()

# quillmere_check_test_labels(module_dir...)
# After every module's CMakeLists.txt has run: stops the configure on a test that
# was added without labels.
function(quillmere_check_test_labels)
  get_property(labelled GLOBAL PROPERTY QUILLMERE_LABELLED_TESTS)
  foreach(dir IN LISTS ARGN)
    get_property(tests DIRECTORY ${dir} PROPERTY TESTS)
    foreach(test IN LISTS tests)
      if(NOT test IN_LIST labelled)
        message(SEND_ERROR
          "Test ${test} (${dir}/CMakeLists.txt) has no labels: add it with quillmere_test or "
          "quillmere_golden_test, or label it with quillmere_label_tests (cmake/quillmere.cmake).")
      endif()
    endforeach()
  endforeach()
endfunction()

# _quillmere_script_test(NAME SCRIPT file COMMAND exe args... LABELS label... DEFINE -Dname=value...)
# A test that runs a script of cmake/ (cmake -P) in this source folder, given
# the command as -DCOMMAND (a target's name turned into its file, the list
# joined with ASCII 31, which the script splits) and the other definitions.
function(_quillmere_script_test name)
  cmake_parse_arguments(ARG "" "SCRIPT" "COMMAND;LABELS;DEFINE" ${ARGN})
  _quillmere_check_labels(${name} "${ARG_LABELS}")
  list(GET ARG_COMMAND 0 exe)
  if(TARGET ${exe})
    list(POP_FRONT ARG_COMMAND)
    list(PREPEND ARG_COMMAND $<TARGET_FILE:${exe}>)
  endif()
  string(ASCII 31 separator)
  string(REPLACE ";" "${separator}" encoded "${ARG_COMMAND}")
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND} "-DCOMMAND=${encoded}" ${ARG_DEFINE} -P ${PROJECT_SOURCE_DIR}/cmake/${ARG_SCRIPT}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  set_tests_properties(${name} PROPERTIES TIMEOUT 300 LABELS "${ARG_LABELS}")
endfunction()

# quillmere_golden_test(NAME COMMAND exe args... [INPUT file] EXPECTED file LABELS label...)
# Runs the command (stdin from INPUT when given) and compares its standard output
# with EXPECTED byte for byte; a mismatch prints a unified diff.
function(quillmere_golden_test name)
  cmake_parse_arguments(ARG "" "INPUT;EXPECTED" "COMMAND;LABELS" ${ARGN})
  _quillmere_script_test(${name} SCRIPT golden.cmake COMMAND ${ARG_COMMAND} LABELS ${ARG_LABELS}
    DEFINE "-DINPUT=${ARG_INPUT}" "-DEXPECTED=${ARG_EXPECTED}" "-DACTUAL=${CMAKE_CURRENT_BINARY_DIR}/${name}.actual")
endfunction()

# quillmere_line_limit_test(NAME COMMAND exe args... INPUT file EXPECTED file LABELS label...)
# For a driver that reads one request a line through testing/line_reader.hpp:
# the lines of INPUT, then a line a byte over the limit (1 MiB), then more,
# must give the answers in EXPECTED, then the message naming the long line on
# standard error and exit code 1; /dev/zero as the input must end the same way
# within seconds.
function(quillmere_line_limit_test name)
  cmake_parse_arguments(ARG "" "INPUT;EXPECTED" "COMMAND;LABELS" ${ARGN})
  _quillmere_script_test(${name} SCRIPT line_limit.cmake COMMAND ${ARG_COMMAND} LABELS ${ARG_LABELS}
    DEFINE "-DINPUT=${ARG_INPUT}" "-DEXPECTED=${ARG_EXPECTED}" "-DWORK=${CMAKE_CURRENT_BINARY_DIR}/${name}"
           -DLIMIT=1048576)  # max_line_bytes of testing/line_reader.hpp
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
