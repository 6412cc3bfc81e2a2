# Runs at the end of cmake --install, once the stand-ins are in place. codlgen finds its programs
# along PATH, and looks at a PATH directory only when the directory, a backslash and the program's
# name fit its candidate (PATH_CANDIDATE_LENGTH in src/tools/child_programs.h). With the
# longest stand-in's name that sets the longest directory of the stand-ins; from a longer one
# codlgen would never run them. The warning says so and names a prefix that fits.
#
# Input: CODLGEN_STANDINS_INSTALL_DIR, the stand-ins' directory relative to the prefix (or absolute);
# from standins/CMakeLists.txt the limit CODLGEN_STANDINS_DIR_LIMIT and what it comes from,
# CODLGEN_PATH_CANDIDATE_LENGTH and CODLGEN_LONGEST_STANDIN; and CMAKE_INSTALL_PREFIX as cmake
# --install has it. DESTDIR is not part of the path: a staged install is run from the prefix,
# once it is unpacked there.

set(_candidate_limit ${CODLGEN_PATH_CANDIDATE_LENGTH})
set(_longest_program ${CODLGEN_LONGEST_STANDIN})
set(_element_limit ${CODLGEN_STANDINS_DIR_LIMIT})

if(IS_ABSOLUTE "${CODLGEN_STANDINS_INSTALL_DIR}")
  set(_standins_dir "${CODLGEN_STANDINS_INSTALL_DIR}")
else()
  set(_standins_dir "${CMAKE_INSTALL_PREFIX}/${CODLGEN_STANDINS_INSTALL_DIR}")
endif()
cmake_path(NORMAL_PATH _standins_dir)
string(REGEX REPLACE "(.)/+$" "\\1" _standins_dir "${_standins_dir}")
# The stand-ins are optional: a build of codlgen alone installs none, and gets no warning.
if(NOT EXISTS "$ENV{DESTDIR}${_standins_dir}/${_longest_program}")
  return()
endif()
string(LENGTH "${_standins_dir}" _dir_length)

if(_dir_length GREATER _element_limit)
  set(_why "The stand-ins' directory ${_standins_dir} has ${_dir_length} characters, more than the \
${_element_limit} that codlgen can use as a PATH element (the directory, a backslash and \
${_longest_program} must fit ${_candidate_limit} characters): codlgen will not find the stand-ins \
there.")
  if(IS_ABSOLUTE "${CODLGEN_STANDINS_INSTALL_DIR}")
    set(_fix "Configure with a shorter CMAKE_INSTALL_LIBEXECDIR, such as /usr/local/libexec \
(the stand-ins go to its codlgen subdirectory).")
  else()
    string(LENGTH "/${CODLGEN_STANDINS_INSTALL_DIR}" _below_prefix)
    math(EXPR _prefix_limit "${_element_limit} - ${_below_prefix}")
    string(LENGTH "/usr/local" _usr_local_length)
    if(_prefix_limit GREATER_EQUAL _usr_local_length)
      set(_fix "Install with a prefix of at most ${_prefix_limit} characters, such as /usr/local \
(cmake --install BUILD_DIR --prefix /usr/local gives /usr/local/${CODLGEN_STANDINS_INSTALL_DIR}).")
    else()
      set(_fix "Configure with a shorter CMAKE_INSTALL_LIBEXECDIR, such as libexec, and install \
with a prefix such as /usr/local.")
    endif()
  endif()
  message(WARNING "${_why} ${_fix}")
endif()
