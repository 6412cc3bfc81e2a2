# Writes the header of expected index digests from an edition's index files, at build time:
#   cmake -DEDITION_DIGESTS=... -DEDITION_DIR=... -DTEMPLATE=... -DOUTPUT=...
#         -DCRC_START=... -DPERMUTATION=... -DSOURCE_DIR=... -P this file
# The digests come from edition_digests, which finds the index files in EDITION_DIR as codlgen
# finds them, computes their digests with codlgen's own digest code and reads codlings.new with
# codlgen's own line layout. It also prints the digest that codlings.new
# lists for codlings.ndx, as the codldiff that made the package computed it: under this build's
# start value and permutation codlings.ndx must have that same digest, or every index file and
# every member would fail on every user's machine, so the build stops instead.
execute_process(COMMAND "${EDITION_DIGESTS}" "${EDITION_DIR}"
                OUTPUT_VARIABLE _printed ERROR_VARIABLE _errors RESULT_VARIABLE _status)
if(NOT _status EQUAL 0)
  message(FATAL_ERROR "edition_digests failed (${_status}): ${_errors}")
endif()
# CMake expressions have no counted repetition.
string(REPEAT "[0-9A-F]" 8 _hex8)
foreach(_key ndx old new)
  if(NOT _printed MATCHES "(^|\n)${_key} (${_hex8})\n")
    message(FATAL_ERROR "edition_digests printed no digest of the ${_key} file: ${_printed}")
  endif()
  string(TOUPPER "${_key}" _which)
  set(CODLGEN_EXPECTED_${_which}_DIGEST "${CMAKE_MATCH_2}")
endforeach()
set(_listed "")
set(_lists_ndx FALSE)
if(_printed MATCHES "\nlisted ([^\n]*)\n")
  set(_listed "${CMAKE_MATCH_1}")
  set(_lists_ndx TRUE)
endif()
set(_tag "")
if(_printed MATCHES "\ntag ([^\n]*)\n")
  set(_tag "${CMAKE_MATCH_1}")
endif()

if(_lists_ndx AND NOT _listed STREQUAL CODLGEN_EXPECTED_NDX_DIGEST)
  if(_tag MATCHES "^[A-Za-z0-9+._,=@%^-]+$")
    set(_build_dir "build-${_tag}")
  else()
    string(REPLACE "'" "'\\''" _quoted "${_tag}")
    set(_build_dir "'build-${_quoted}'")
  endif()
  message(FATAL_ERROR
    "CODLGEN_EDITION_DIR '${EDITION_DIR}' holds a package made with other digest settings than this "
    "build's: its codlings.new lists codlings.ndx with the digest ${_listed}, but this build's "
    "settings CODLGEN_DIGEST_CRC_START=${CRC_START} and "
    "CODLGEN_DIGEST_PERMUTATION=${PERMUTATION} give it ${CODLGEN_EXPECTED_NDX_DIGEST}, so codlgen would refuse the "
    "package on every machine. Configure with the settings of the codldiff that made the package, "
    "as the line that its 'codldiff make' printed:\n"
    "  cmake -S ${SOURCE_DIR} -B ${_build_dir} -DCODLGEN_DIGEST_CRC_START=<its start value> "
    "-DCODLGEN_DIGEST_PERMUTATION=<its permutation> -DCODLGEN_EDITION_DIR=${EDITION_DIR}\n"
    "(If the package was made with this build's settings, its codlings.ndx has changed since.)")
endif()

configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
# configure_file keeps an unchanged file's time; the build must see the output as new.
file(TOUCH "${OUTPUT}")
