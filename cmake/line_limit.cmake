# Runs one line-limit case; see quillmere_line_limit_test.
string(ASCII 31 separator)
string(REPLACE "${separator}" ";" command "${COMMAND}")
list(GET command 0 program)
get_filename_component(program ${program} NAME)
set(message_tail "bytes (1 MiB), the most a line may hold; the input after it is not read\n")

# The lines of INPUT, one line a byte over the limit, then INPUT again: the
# answers are those of the lines before the long one, and nothing after it.
file(READ ${INPUT} lines)
if(NOT lines MATCHES "\n$")
  message(FATAL_ERROR "${INPUT} must end with a newline")
endif()
string(REGEX MATCHALL "\n" newlines "${lines}")
list(LENGTH newlines count)
math(EXPR long_line "${count} + 1")
string(REPEAT "7" ${LIMIT} long)
file(WRITE ${WORK}.input "${lines}${long}7\n${lines}")
execute_process(COMMAND ${command} INPUT_FILE ${WORK}.input
  OUTPUT_FILE ${WORK}.actual RESULT_VARIABLE rc ERROR_VARIABLE err TIMEOUT 240)
file(REMOVE ${WORK}.input)
set(expected_error "${program}: line ${long_line} is longer than ${LIMIT} ${message_tail}")
if(NOT rc STREQUAL "1" OR NOT err STREQUAL expected_error)
  message(FATAL_ERROR "a line over the limit: exit code ${rc} (1 wanted), standard error:\n${err}\n"
                      "wanted:\n${expected_error}")
endif()
execute_process(COMMAND diff -u ${EXPECTED} ${WORK}.actual RESULT_VARIABLE differs OUTPUT_VARIABLE diff_text)
if(differs)
  message(FATAL_ERROR "the answers before the long line differ from ${EXPECTED}:\n${diff_text}")
endif()

# An input without a newline at all ends as soon as the limit is passed; a
# driver that read on would fill the memory until the timeout.
execute_process(COMMAND ${command} INPUT_FILE /dev/zero
  OUTPUT_VARIABLE out RESULT_VARIABLE rc ERROR_VARIABLE err TIMEOUT 30)
set(expected_error "${program}: line 1 is longer than ${LIMIT} ${message_tail}")
if(NOT rc STREQUAL "1" OR NOT out STREQUAL "" OR NOT err STREQUAL expected_error)
  message(FATAL_ERROR "/dev/zero: exit code ${rc} (1 wanted), standard output:\n${out}\nstandard error:\n${err}\n"
                      "wanted:\n${expected_error}")
endif()
