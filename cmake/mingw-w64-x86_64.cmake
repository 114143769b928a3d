# Cross build for 64-bit Windows with Debian's mingw-w64 compilers (posix
# thread model).  Libraries Debian ships no mingw build of (Boost.Thread,
# Boost.Filesystem, GoogleTest) come from scripts/setup-mingw's prefix.
# The C and C++ runtimes and winpthread are linked statically, so that the
# DLL and the programs depend on system DLLs only.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_orl_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_orl_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_orl_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${_orl_triple}-windres)
set(CMAKE_OBJDUMP ${_orl_triple}-objdump CACHE FILEPATH "")

if(NOT ORL_MINGW_PREFIX)
  if(DEFINED ENV{ORL_MINGW_PREFIX})
    set(ORL_MINGW_PREFIX "$ENV{ORL_MINGW_PREFIX}")
  else()
    set(ORL_MINGW_PREFIX /opt/orl-mingw-w64)
  endif()
endif()
set(ORL_MINGW_PREFIX "${ORL_MINGW_PREFIX}" CACHE PATH "Prefix of the mingw-w64 builds of Boost and GoogleTest")

set(CMAKE_FIND_ROOT_PATH /usr/${_orl_triple} ${ORL_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -static)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -static)

# Test programs run under wine64 (scripts/wine-run); a project may override.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run)
endif()
