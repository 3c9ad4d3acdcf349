# Runs PROGRAM (with ARGS, a ;-list) and compares its standard output with
# the file EXPECTED; fails on any difference, on output to standard error
# and on an exit status other than 0.
# usage: cmake -DPROGRAM=... -DEXPECTED=... [-DARGS=...] -P CompareOutput.cmake
execute_process(COMMAND ${PROGRAM} ${ARGS} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
file(READ ${EXPECTED} expected)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "${PROGRAM} ended with ${status}\n${err}")
endif()
if(NOT err STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} wrote to standard error:\n${err}")
endif()
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "standard output differs.\n--- expected\n${expected}--- got\n${out}---")
endif()
