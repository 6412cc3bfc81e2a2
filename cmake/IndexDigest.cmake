# The file digest in CMake's own language, for the configure step's check of an edition directory
# against the build's digest settings; the build itself takes its digests from codldiff.
#
# codlgen_file_digest(FILE START PERMUTATION OUT): OUT becomes the digest of FILE's bytes: the
# CRC-16 of polynomial 0x1021 (most significant bit first) from START over the bytes and two more
# zero bytes; bits 31 to 16 of the value that CRC, bits 15 to 1 bits 14 to 0 of the length, bit 0
# bit 0 of the CRC; eight upper-case hexadecimal characters, character i taken from position
# PERMUTATION[i] of the formatted value.

function(_codlgen_crc_table)
  foreach(_i RANGE 255)
    math(EXPR _c "${_i} << 8")
    foreach(_bit RANGE 7)
      if(_c GREATER_EQUAL 32768)
        math(EXPR _c "((${_c} << 1) & 65535) ^ 4129")
      else()
        math(EXPR _c "(${_c} << 1) & 65535")
      endif()
    endforeach()
    set(_codlgen_crc_${_i} ${_c} PARENT_SCOPE)
  endforeach()
endfunction()

function(codlgen_file_digest file start permutation out)
  _codlgen_crc_table()
  file(READ "${file}" _hex HEX)
  string(LENGTH "${_hex}" _digits)
  math(EXPR _length "${_digits} / 2")
  string(REGEX MATCHALL ".." _bytes "${_hex}")
  list(APPEND _bytes 00 00)
  set(_crc ${start})
  foreach(_byte IN LISTS _bytes)
    math(EXPR _index "((${_crc} >> 8) ^ 0x${_byte}) & 255")
    math(EXPR _crc "((${_crc} << 8) & 65535) ^ ${_codlgen_crc_${_index}}")
  endforeach()
  math(EXPR _value "(${_crc} << 16) | (((${_length} * 2) + (${_crc} & 1)) & 65535)"
       OUTPUT_FORMAT HEXADECIMAL)
  string(SUBSTRING "${_value}" 2 -1 _value)
  string(TOUPPER "${_value}" _value)
  string(LENGTH "${_value}" _width)
  while(_width LESS 8)
    string(PREPEND _value "0")
    math(EXPR _width "${_width} + 1")
  endwhile()
  set(_digest "")
  foreach(_i RANGE 7)
    string(SUBSTRING "${permutation}" ${_i} 1 _from)
    string(SUBSTRING "${_value}" ${_from} 1 _character)
    string(APPEND _digest "${_character}")
  endforeach()
  set(${out} "${_digest}" PARENT_SCOPE)
endfunction()
