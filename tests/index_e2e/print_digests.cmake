# Prints "DIGEST  NAME" for each file, as the configure step computes digests, for comparison
# with codldiff's:  cmake -DSTART=65535 -DPERMUTATION=64201357 -DFILES=a|b -P this file
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/IndexDigest.cmake)
string(REPLACE "|" ";" _files "${FILES}")
foreach(_file IN LISTS _files)
  codlgen_file_digest("${_file}" ${START} "${PERMUTATION}" _digest)
  message("${_digest}  ${_file}")
endforeach()
