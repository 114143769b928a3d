cmake_minimum_required(VERSION 3.16)
# Runs a command and checks its exit code:
#   cmake -DEXPECTED=N -P expect_exit.cmake -- COMMAND [ARGS...]
# A test of the test harness itself: what it reports must be what the
# program did, a crash included.
set(_command "")
set(_seen_dashes FALSE)
math(EXPR _last "${CMAKE_ARGC} - 1")
foreach(_i RANGE ${_last})
  if(_seen_dashes)
    list(APPEND _command "${CMAKE_ARGV${_i}}")
  elseif(CMAKE_ARGV${_i} STREQUAL "--")
    set(_seen_dashes TRUE)
  endif()
endforeach()
execute_process(COMMAND ${_command} RESULT_VARIABLE _rc)
if(NOT "${_rc}" STREQUAL "${EXPECTED}")
  message(FATAL_ERROR "exit code ${_rc}, expected ${EXPECTED}: ${_command}")
endif()
