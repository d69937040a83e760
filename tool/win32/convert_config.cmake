# SPDX-License-Identifier: Apache-2.0
# Writes the Windows copy of Config.ini: the UTF-8 source in code page 936,
# with CR LF line ends, as GetPrivateProfileStringA reads it on a Simplified
# Chinese Windows.
#
#   cmake -DSOURCE=Config.ini -DOUTPUT=bin/Config.ini -DICONV=iconv -P convert_config.cmake
foreach(name SOURCE OUTPUT ICONV)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "convert_config.cmake: ${name} is not set")
  endif()
endforeach()

file(READ "${SOURCE}" text)
# The head comment names the file's encoding.
string(REGEX REPLACE "^; Dorvane configuration\\.[^\n]*\n"
       "; Dorvane configuration. Code page 936 (GBK), the ANSI code page of a Simplified Chinese Windows.\n"
       text "${text}")
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
set(temporary "${OUTPUT}.utf8")
file(WRITE "${temporary}" "${text}")
execute_process(
  COMMAND "${ICONV}" -f UTF-8 -t CP936 "${temporary}"
  OUTPUT_FILE "${OUTPUT}.new"
  RESULT_VARIABLE result
  ERROR_VARIABLE error)
file(REMOVE "${temporary}")
if(NOT result EQUAL 0)
  file(REMOVE "${OUTPUT}.new")
  message(FATAL_ERROR "convert_config.cmake: ${SOURCE} does not convert to code page 936: ${error}")
endif()
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
