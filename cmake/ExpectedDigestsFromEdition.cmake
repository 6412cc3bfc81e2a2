# Writes the header of expected index digests from an edition's index files, at build time:
#   cmake -DCODLDIFF=... -DNDX=... -DOLD=... -DNEW=... -DTEMPLATE=... -DOUTPUT=... -P this file
# The digests come from "codldiff digest", so they are computed by the same code as codlgen's.
# It prints one line "DIGEST  NAME" per file, in the order given.
execute_process(COMMAND "${CODLDIFF}" digest -- "${NDX}" "${OLD}" "${NEW}"
                OUTPUT_VARIABLE _digests ERROR_VARIABLE _errors RESULT_VARIABLE _status)
if(NOT _status EQUAL 0)
  message(FATAL_ERROR "codldiff digest failed (${_status}): ${_errors}")
endif()
string(REGEX MATCHALL "[^\n]+" _lines "${_digests}")
list(LENGTH _lines _count)
if(NOT _count EQUAL 3)
  message(FATAL_ERROR "codldiff digest printed ${_count} lines, not 3: ${_digests}")
endif()
# CMake expressions have no counted repetition.
string(REPEAT "[0-9A-F]" 8 _hex8)
foreach(_which NDX OLD NEW)
  list(POP_FRONT _lines _line)
  if(NOT _line MATCHES "^(${_hex8})  (.+)$" OR NOT CMAKE_MATCH_2 STREQUAL "${${_which}}")
    message(FATAL_ERROR "codldiff digest printed '${_line}', not a digest and ${${_which}}")
  endif()
  set(CODLGEN_EXPECTED_${_which}_DIGEST "${CMAKE_MATCH_1}")
endforeach()
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
# configure_file keeps an unchanged file's time; the build must see the output as new.
file(TOUCH "${OUTPUT}")
