# Boost for the mingw-w64 cross build, installed by scripts/setup-mingw: the
# headers are Debian's, Thread and Filesystem are static libraries built from
# Debian's source package, and the components that are header-only in this
# version (System, DateTime, Serialization's singleton) are interface targets.
get_filename_component(_orl_boost_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
set(Boost_INCLUDE_DIRS "${_orl_boost_prefix}/include")
set(Boost_VERSION 1.74.0)
set(Boost_VERSION_STRING 1.74.0)
set(Boost_LIBRARIES "")

if(NOT TARGET Boost::headers)
  add_library(Boost::headers INTERFACE IMPORTED)
  set_target_properties(Boost::headers PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${Boost_INCLUDE_DIRS}"
    INTERFACE_COMPILE_DEFINITIONS "BOOST_ALL_NO_LIB")
  add_library(Boost::boost INTERFACE IMPORTED)
  set_target_properties(Boost::boost PROPERTIES INTERFACE_LINK_LIBRARIES Boost::headers)

  foreach(_c system date_time serialization)
    add_library(Boost::${_c} INTERFACE IMPORTED)
    set_target_properties(Boost::${_c} PROPERTIES INTERFACE_LINK_LIBRARIES Boost::headers)
  endforeach()

  add_library(Boost::thread STATIC IMPORTED)
  set_target_properties(Boost::thread PROPERTIES
    IMPORTED_LOCATION "${_orl_boost_prefix}/lib/libboost_thread.a"
    INTERFACE_COMPILE_DEFINITIONS "BOOST_THREAD_USE_LIB"
    INTERFACE_LINK_LIBRARIES "Boost::headers")
  add_library(Boost::filesystem STATIC IMPORTED)
  set_target_properties(Boost::filesystem PROPERTIES
    IMPORTED_LOCATION "${_orl_boost_prefix}/lib/libboost_filesystem.a"
    INTERFACE_COMPILE_DEFINITIONS "BOOST_FILESYSTEM_STATIC_LINK=1"
    INTERFACE_LINK_LIBRARIES "Boost::headers;advapi32;bcrypt")
endif()

set(_orl_boost_known system date_time serialization thread filesystem)
foreach(_c IN LISTS Boost_FIND_COMPONENTS)
  if(_c IN_LIST _orl_boost_known)
    set(Boost_${_c}_FOUND TRUE)
    string(TOUPPER ${_c} _C)
    set(Boost_${_C}_FOUND TRUE)
    list(APPEND Boost_LIBRARIES Boost::${_c})
  else()
    set(Boost_${_c}_FOUND FALSE)
    if(Boost_FIND_REQUIRED_${_c})
      set(Boost_FOUND FALSE)
      set(Boost_NOT_FOUND_MESSAGE "component ${_c} is not built for mingw-w64 (scripts/setup-mingw)")
    endif()
  endif()
endforeach()
