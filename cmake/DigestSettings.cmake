# The digest settings of codlgen, fixed at build time and written into one generated header.
set(CODLGEN_DIGEST_CRC_START "0xFFFF" CACHE STRING "Start value of the CRC register (a C number)")
set(CODLGEN_DIGEST_PERMUTATION "64201357" CACHE STRING
    "Character i of a digest is character P[i] of the formatted value (a permutation of 0-7)")
set(CODLGEN_EXPECTED_NDX_DIGEST "90F9FCB8" CACHE STRING "Expected digest of codlings.ndx")
set(CODLGEN_EXPECTED_OLD_DIGEST "006CFF57" CACHE STRING "Expected digest of codlings.old")
set(CODLGEN_EXPECTED_NEW_DIGEST "40E2C226" CACHE STRING "Expected digest of codlings.new")
set(CODLGEN_EDITION_DIR "" CACHE PATH
    "Optional: a directory whose index files give the three expected digests")

include(${CMAKE_CURRENT_LIST_DIR}/CNumber.cmake)
codlgen_c_number("${CODLGEN_DIGEST_CRC_START}" _crc_start)
if(_crc_start STREQUAL "")
  message(FATAL_ERROR "CODLGEN_DIGEST_CRC_START must be a C number (decimal, octal with a leading 0, "
                      "or hexadecimal with 0x), not '${CODLGEN_DIGEST_CRC_START}'")
endif()
if(_crc_start GREATER 65535)
  message(FATAL_ERROR "CODLGEN_DIGEST_CRC_START must fit 16 bits, not '${CODLGEN_DIGEST_CRC_START}'")
endif()

if(NOT CODLGEN_DIGEST_PERMUTATION MATCHES "^[0-7][0-7][0-7][0-7][0-7][0-7][0-7][0-7]$")
  message(FATAL_ERROR "CODLGEN_DIGEST_PERMUTATION must be 8 digits 0-7")
endif()
set(CODLGEN_PERMUTATION_LIST "")
foreach(_digit 0 1 2 3 4 5 6 7)
  string(FIND "${CODLGEN_DIGEST_PERMUTATION}" "${_digit}" _at)
  if(_at EQUAL -1)
    message(FATAL_ERROR "CODLGEN_DIGEST_PERMUTATION must be a permutation of 0-7")
  endif()
endforeach()
foreach(_i 0 1 2 3 4 5 6 7)
  string(SUBSTRING "${CODLGEN_DIGEST_PERMUTATION}" ${_i} 1 _digit)
  string(APPEND CODLGEN_PERMUTATION_LIST "${_digit}, ")
endforeach()

# CMake expressions have no counted repetition.
string(REPEAT "[0-9A-F]" 8 _hex8)
foreach(_which NDX OLD NEW)
  if(NOT CODLGEN_EXPECTED_${_which}_DIGEST MATCHES "^${_hex8}$")
    message(FATAL_ERROR "CODLGEN_EXPECTED_${_which}_DIGEST must be 8 upper-case hexadecimal characters")
  endif()
endforeach()

# With CODLGEN_EDITION_DIR the three expected digests are computed at build time from the index
# files in that directory, by a program built from codlgen's own digest code, which finds them as
# codlgen does and also checks the package against the build's start value and permutation
# (ExpectedDigestsFromEdition.cmake); the three variables above are then not used. The build
# depends on every file of the directory, so that a changed index file is read again.
set(CODLGEN_EDITION_ABSOLUTE_DIR "")
set(CODLGEN_EDITION_FILES "")
if(CODLGEN_EDITION_DIR AND (WIN32 OR CMAKE_CROSSCOMPILING))
  # The digests are computed by running a program of this build, which needs a native POSIX build.
  message(FATAL_ERROR "CODLGEN_EDITION_DIR needs a native POSIX build; elsewhere print the digests "
                      "with 'codldiff digest' on such a host and set the three CODLGEN_EXPECTED_* variables")
endif()
if(CODLGEN_EDITION_DIR)
  get_filename_component(CODLGEN_EDITION_ABSOLUTE_DIR "${CODLGEN_EDITION_DIR}" ABSOLUTE
                         BASE_DIR "${CMAKE_BINARY_DIR}")
  if(NOT IS_DIRECTORY "${CODLGEN_EDITION_ABSOLUTE_DIR}")
    message(FATAL_ERROR "CODLGEN_EDITION_DIR '${CODLGEN_EDITION_DIR}' is not a directory")
  endif()
  file(GLOB CODLGEN_EDITION_FILES LIST_DIRECTORIES false "${CODLGEN_EDITION_ABSOLUTE_DIR}/*")
  message(STATUS "Expected index digests: from the index files in ${CODLGEN_EDITION_ABSOLUTE_DIR}")
endif()
