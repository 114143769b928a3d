# cmake -P consume.cmake: builds the consumers of tests/packaging/consumer
# one way and runs them.
#   MODE      package (find_package), pkg-config (the compiler and pkg-config
#             alone, as the README's link line) or subdir (add_subdirectory)
#   WORK      scratch folder of this test
#   STAGE     the staged installation (package, pkg-config)
#   LIBDIR    its library folder below STAGE (pkg-config)
#   SOURCE    the ORL_MDL checkout (subdir)
#   EXAMPLE   the README's C example, built too
#   CC, CXX   the compilers; GENERATOR the CMake generator
#   SERVER    optional: the installed stand-in server; the README's example
#             then runs against it (and its installed sample data) inside a
#             private network namespace made by NETNS_RUN
cmake_minimum_required(VERSION 3.16)
set(_consumer ${CMAKE_CURRENT_LIST_DIR}/consumer)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
  if(NOT _rc EQUAL 0)
    string(REPLACE ";" " " _cmd "${ARGN}")
    message(FATAL_ERROR "${_cmd}\nfailed (${_rc}):\n${_out}")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
if(MODE STREQUAL "pkg-config")
  set(ENV{PKG_CONFIG_PATH} ${STAGE}/${LIBDIR}/pkgconfig)
  execute_process(COMMAND pkg-config --cflags --libs ORL_MDL RESULT_VARIABLE _rc OUTPUT_VARIABLE _flags
    ERROR_VARIABLE _err OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "pkg-config ORL_MDL: ${_err}")
  endif()
  separate_arguments(_flags UNIX_COMMAND "${_flags}")
  set(_strict -Wall -Wextra -pedantic-errors -Werror)
  run(${CC} -std=c99 ${_strict} -o ${WORK}/c_consumer ${_consumer}/c_consumer.c ${_flags})
  run(${CXX} -std=c++17 ${_strict} -o ${WORK}/cpp_consumer ${_consumer}/cpp_consumer.cpp ${_flags})
  run(${CC} -std=c99 ${_strict} -o ${WORK}/first_value ${EXAMPLE} ${_flags})
  set(ENV{LD_LIBRARY_PATH} ${STAGE}/${LIBDIR})
else()
  run(${CMAKE_COMMAND} -S ${_consumer} -B ${WORK} -G ${GENERATOR}
    -DCMAKE_C_COMPILER=${CC} -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_PREFIX_PATH=${STAGE} -DORL_CONSUMER_MODE=${MODE} -DORL_SOURCE_DIR=${SOURCE}
    -DORL_EXAMPLE_SOURCE=${EXAMPLE})
  run(${CMAKE_COMMAND} --build ${WORK} -j 4)
endif()
run(${WORK}/c_consumer)
run(${WORK}/cpp_consumer)
if(NOT EXISTS ${WORK}/first_value)
  message(FATAL_ERROR "the README's example was not built")
endif()
if(SERVER)
  execute_process(COMMAND ${NETNS_RUN} sh -c [=[
      "$1" --verbose >"$3/server.out" 2>"$3/server.err" &
      tries=0
      until grep -q '^READY' "$3/server.out"; do
        tries=$((tries + 1)); [ "$tries" -le 100 ] || { kill $!; exit 1; }; sleep 0.1
      done
      "$2"; status=$?; kill $!; exit $status]=] first_value ${SERVER} ${WORK}/first_value ${WORK}
    RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
  if(NOT _rc EQUAL 0 OR NOT _out STREQUAL "bank 1: Glossy Vinyl\n")
    message(FATAL_ERROR "the README's example against the installed stand-in: ${_rc}\n${_out}${_err}")
  endif()
  file(STRINGS ${WORK}/server.err _data REGEX "^orl_mediaserver: data ")
  get_filename_component(_bin ${SERVER} DIRECTORY)
  if(NOT _data MATCHES "^orl_mediaserver: data ${_bin}/")
    message(FATAL_ERROR "the installed stand-in does not serve its installed sample data: ${_data}")
  endif()
endif()
