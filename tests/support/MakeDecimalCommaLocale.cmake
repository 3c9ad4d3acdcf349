# Makes the decimal-comma locale of the tests: localedef of SOURCE in UTF-8
# into the directory LOCALE, unless an earlier run made it.
#   cmake -DSOURCE=de_DE -DLOCALE=<dir>/de_DE.UTF-8 -P MakeDecimalCommaLocale.cmake
if(EXISTS "${LOCALE}/LC_NUMERIC")
  return()
endif()
find_program(LOCALEDEF localedef)
if(NOT LOCALEDEF)
  message(FATAL_ERROR "localedef not found: install Debian's locales (tools/packages.sh)")
endif()
get_filename_component(parent "${LOCALE}" DIRECTORY)
file(MAKE_DIRECTORY "${parent}")
execute_process(COMMAND "${LOCALEDEF}" -i "${SOURCE}" -f UTF-8 "${LOCALE}" RESULT_VARIABLE rc)
# Exit status 1 means warnings only; the files are written all the same.
if(NOT EXISTS "${LOCALE}/LC_NUMERIC")
  message(FATAL_ERROR "localedef -i ${SOURCE} -f UTF-8 ${LOCALE} failed (${rc})")
endif()
