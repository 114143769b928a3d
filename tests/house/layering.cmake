# cmake -DSOURCE=<checkout> -P layering.cmake: fails when a file of a layer
# (a folder of src/) includes a header of a layer it may not use.  Calls go
# downward only: api -> printer -> media, net, util -> platform, where media
# and net use util and platform, util uses platform, and media and net never
# use each other.  The public header ORL_MDL.h is the contract of every layer.
cmake_minimum_required(VERSION 3.16)

set(_layers api printer media net util platform)
set(_may_api printer media net util platform)
set(_may_printer media net util platform)
set(_may_media util platform)
set(_may_net util platform)
set(_may_util platform)
set(_may_platform)

set(_faults "")
foreach(_layer ${_layers})
  file(GLOB_RECURSE _files ${SOURCE}/src/${_layer}/*.h ${SOURCE}/src/${_layer}/*.cpp)
  foreach(_file ${_files})
    file(STRINGS ${_file} _includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    foreach(_line ${_includes})
      if(NOT _line MATCHES "include[ \t]*[\"<]([^\">]+)[\">]")
        continue()
      endif()
      set(_target ${CMAKE_MATCH_1})
      if(_target MATCHES "^\\.\\./")
        # A path beside the file that climbs out of its folder: name it from src/.
        get_filename_component(_dir ${_file} DIRECTORY)
        get_filename_component(_resolved ${_dir}/${_target} ABSOLUTE)
        file(RELATIVE_PATH _target ${SOURCE}/src ${_resolved})
      endif()
      if(NOT _target MATCHES "^([^/]+)/")
        continue()  # the C++ or C library, Boost, ORL_MDL.h, or a file beside it
      endif()
      set(_other ${CMAKE_MATCH_1})
      if(NOT _other IN_LIST _layers OR _other STREQUAL _layer OR _other IN_LIST _may_${_layer})
        continue()
      endif()
      file(RELATIVE_PATH _rel ${SOURCE} ${_file})
      string(APPEND _faults "\n  ${_rel}: ${_layer} includes ${_target}")
    endforeach()
  endforeach()
endforeach()
if(_faults)
  message(FATAL_ERROR "includes against the layering:${_faults}")
endif()
