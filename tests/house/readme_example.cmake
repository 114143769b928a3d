# cmake -DSOURCE=<checkout> -P readme_example.cmake: the C example in
# README.md is examples/first_value.c, byte for byte, so the example readers
# copy is the one the build compiles.
cmake_minimum_required(VERSION 3.16)
file(READ ${SOURCE}/README.md _readme)
file(READ ${SOURCE}/examples/first_value.c _example)
string(FIND "${_readme}" "```c\n" _start)
if(_start LESS 0)
  message(FATAL_ERROR "README.md holds no ```c block")
endif()
math(EXPR _start "${_start} + 5")
string(SUBSTRING "${_readme}" ${_start} -1 _rest)
string(FIND "${_rest}" "```\n" _end)
string(SUBSTRING "${_rest}" 0 ${_end} _block)
if(NOT _block STREQUAL _example)
  message(FATAL_ERROR "the C example in README.md differs from examples/first_value.c")
endif()
