# Runs one golden-file case; see quillmere_golden_test.
string(ASCII 31 separator)
string(REPLACE "${separator}" ";" command "${COMMAND}")
if(INPUT)
  execute_process(COMMAND ${command} INPUT_FILE ${INPUT}
    OUTPUT_FILE ${ACTUAL} RESULT_VARIABLE rc ERROR_VARIABLE err TIMEOUT 240)
else()
  execute_process(COMMAND ${command}
    OUTPUT_FILE ${ACTUAL} RESULT_VARIABLE rc ERROR_VARIABLE err TIMEOUT 240)
endif()
if(NOT rc MATCHES "^[0-9]+$")
  message(FATAL_ERROR "command did not finish: ${rc}\n${err}")
endif()
execute_process(COMMAND diff -u ${EXPECTED} ${ACTUAL} RESULT_VARIABLE differs OUTPUT_VARIABLE diff_text)
if(differs)
  message(FATAL_ERROR "output differs from ${EXPECTED} (exit code ${rc}):\n${diff_text}\n${err}")
endif()
