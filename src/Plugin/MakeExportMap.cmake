# Writes the plug-in's version script: ZORVPluginMain and every C-linkage
# function the runtime library defines are global, everything else local.
execute_process(COMMAND ${NM} -g --defined-only ${RUNTIME} OUTPUT_VARIABLE symbols
                COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "\n" ";" lines "${symbols}")
set(names "")
foreach(line ${lines})
  if(line MATCHES "^[0-9a-fA-F]+ [TW] ([A-Za-z][A-Za-z0-9_]*)$")
    list(APPEND names ${CMAKE_MATCH_1})
  endif()
endforeach()
list(REMOVE_DUPLICATES names)
list(SORT names)
set(text "{\n  global:\n    ZORVPluginMain;\n")
foreach(name ${names})
  string(APPEND text "    ${name};\n")
endforeach()
string(APPEND text "  local:\n    *;\n};\n")
file(WRITE ${OUT} "${text}")
