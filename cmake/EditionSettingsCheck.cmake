# codlgen_check_edition_settings(DIR INDEX_FILES START PERMUTATION): stops the configure step when
# the package in DIR was made with other digest settings than the build's. codlings.new lists the
# digest of codlings.ndx as the codldiff that made the package computed it; under the build's
# start value and permutation codlings.ndx must have that same digest, or every index file and
# every member would fail on every user's machine.
include(${CMAKE_CURRENT_LIST_DIR}/IndexDigest.cmake)

function(codlgen_check_edition_settings dir index_files start permutation)
  list(GET index_files 0 _ndx)
  list(GET index_files 2 _new)
  # The member line of codlings.ndx (any case): the name field, one separator and the digest.
  # file(STRINGS) drops carriage returns, as codlgen's reading does.
  file(STRINGS "${_new}" _lines REGEX "^[cC][oO][dD][lL][iI][nN][gG][sS][.][nN][dD][xX].")
  list(LENGTH _lines _count)
  if(_count EQUAL 0)
    return()  # nothing to compare with
  endif()
  list(GET _lines 0 _line)
  string(SUBSTRING "${_line}" 13 8 _listed)
  codlgen_file_digest("${_ndx}" ${start} "${permutation}" _computed)
  if(_computed STREQUAL _listed)
    return()
  endif()
  file(STRINGS "${_new}" _tag LIMIT_COUNT 1)
  if(_tag MATCHES "^[A-Za-z0-9+._,=@%^-]+$")
    set(_build_dir "build-${_tag}")
  else()
    string(REPLACE "'" "'\\''" _quoted "${_tag}")
    set(_build_dir "'build-${_quoted}'")
  endif()
  message(FATAL_ERROR
    "CODLGEN_EDITION_DIR '${dir}' holds a package made with other digest settings than this "
    "build's: its codlings.new lists codlings.ndx with the digest ${_listed}, but this build's "
    "settings CODLGEN_DIGEST_CRC_START=${CODLGEN_DIGEST_CRC_START} and "
    "CODLGEN_DIGEST_PERMUTATION=${permutation} give it ${_computed}, so codlgen would refuse the "
    "package on every machine. Configure with the settings of the codldiff that made the package, "
    "as the line that its 'codldiff make' printed:\n"
    "  cmake -S ${CMAKE_SOURCE_DIR} -B ${_build_dir} -DCODLGEN_DIGEST_CRC_START=<its start value> "
    "-DCODLGEN_DIGEST_PERMUTATION=<its permutation> -DCODLGEN_EDITION_DIR=${dir}\n"
    "(If the package was made with this build's settings, its codlings.ndx has changed since.)")
endfunction()
