cmake_minimum_required(VERSION 3.16)
# Reads the DLL's export and import tables with the cross objdump:
#   cmake -DOBJDUMP=... -DDLL=... -DHEADER=... -P dll_exports_check.cmake
# The exports must be exactly the 17 functions the public header declares, by
# plain name; every import must be a DLL that Windows itself provides.
set(_system_dlls advapi32 bcrypt kernel32 msvcrt mswsock ws2_32)

execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE _dump RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${DLL} failed (${_rc})")
endif()

file(STRINGS ${HEADER} _decls REGEX "^ORL_EXPORT .*[ *](ORL_[A-Za-z]+)\\(")
set(_expected "")
foreach(_d IN LISTS _decls)
  string(REGEX REPLACE "^ORL_EXPORT .*[ *](ORL_[A-Za-z]+)\\(.*" "\\1" _name "${_d}")
  list(APPEND _expected ${_name})
endforeach()
list(SORT _expected)
list(LENGTH _expected _declared)
if(NOT _declared EQUAL 17)
  message(FATAL_ERROR "${HEADER} declares ${_declared} ORL_ functions, not 17: ${_expected}")
endif()

# Export names: the lines of "[Ordinal/Name Pointer] Table" up to the next
# blank line, each "[ n] NAME".  Brackets go first: CMake lists treat them
# specially.
string(REGEX MATCH "Ordinal/Name Pointer[^\n]*\n([^\n]+\n)*" _table "${_dump}")
string(REGEX REPLACE "[][]" " " _table "${_table}")
string(REGEX MATCHALL "\n[ \t]*[0-9]+[ \t]+[^ \t\n]+" _entries "${_table}")
set(_exported "")
foreach(_e IN LISTS _entries)
  string(REGEX REPLACE "^\n[ \t]*[0-9]+[ \t]+" "" _e "${_e}")
  list(APPEND _exported ${_e})
endforeach()
list(SORT _exported)

if(NOT _exported STREQUAL _expected)
  message(FATAL_ERROR "exports differ from the header\n  header:  ${_expected}\n  exports: ${_exported}")
endif()
list(LENGTH _exported _count)

string(REGEX MATCHALL "DLL Name: [^\n]+" _imports "${_dump}")
foreach(_i IN LISTS _imports)
  string(REGEX REPLACE "DLL Name: ([^ \t\r]+).*" "\\1" _i "${_i}")
  string(TOLOWER "${_i}" _lower)
  string(REGEX REPLACE "\\.dll$" "" _lower "${_lower}")
  if(NOT _lower IN_LIST _system_dlls)
    message(FATAL_ERROR "${DLL} imports ${_i}, which is not a Windows system DLL")
  endif()
endforeach()
message(STATUS "${_count} exports; imports from system DLLs only")
