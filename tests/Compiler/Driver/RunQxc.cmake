# Runs qxc on SCRIPT (with --tac when its first line is "' tac") and compares
# its output and exit status with EXPECTED (the output, then "exit: N").
file(STRINGS ${SCRIPT} first LIMIT_COUNT 1)
set(args ${SCRIPT})
if(first STREQUAL "' tac")
  set(args --tac ${SCRIPT})
endif()
execute_process(COMMAND ${QXC} ${args} OUTPUT_VARIABLE out RESULT_VARIABLE status)
file(READ ${EXPECTED} expected)
set(actual "${out}exit: ${status}\n")
if(NOT actual STREQUAL expected)
  message(FATAL_ERROR "qxc output differs:\n${actual}\nexpected:\n${expected}")
endif()
