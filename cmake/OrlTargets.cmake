# orl_layer_library(name layer [SOURCES dir] LINKS deps...): the static library
# of one layer, of every .cpp in dir (default src/<layer>) but those this
# system leaves out (ORL_LEFT_OUT_SOURCES, cmake/OrlWindows.cmake).  Its
# headers are included as "<layer>/file.h" through a folder of the build tree
# that holds only src/<layer>, so a layer sees its own headers and those of
# the layers it links, and a layer above it stays out of sight.  A folder with
# no sources gives an interface library, so that the layers above it still
# link.
function(orl_layer_library name layer)
  cmake_parse_arguments(ARG "" "SOURCES" "LINKS" ${ARGN})
  if(NOT ARG_SOURCES)
    set(ARG_SOURCES src/${layer})
  endif()
  set(_view ${PROJECT_BINARY_DIR}/layers/${layer})
  file(MAKE_DIRECTORY ${_view})
  if(NOT EXISTS ${_view}/${layer})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${layer} ${_view}/${layer} SYMBOLIC)
  endif()
  file(GLOB _srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${ARG_SOURCES}/*.cpp)
  if(_srcs AND ORL_LEFT_OUT_SOURCES)
    list(REMOVE_ITEM _srcs ${ORL_LEFT_OUT_SOURCES})
  endif()
  if(_srcs)
    set(_scope PUBLIC)
    add_library(${name} STATIC ${_srcs})
  else()
    set(_scope INTERFACE)
    add_library(${name} INTERFACE)
  endif()
  target_include_directories(${name} ${_scope} ${_view} ${PROJECT_SOURCE_DIR}/include)
  target_include_directories(${name} SYSTEM ${_scope} ${PICOJSON_INCLUDE_DIR})
  target_link_libraries(${name} ${_scope} ${ARG_LINKS})
endfunction()

# orl_test_executable(name dir [LABEL label] LINKS deps...): one GoogleTest
# program of every .cpp in tests/dir and in its subfolder for this system
# (tests/dir/posix or tests/dir/win, named like the platform folder), which
# holds the tests of behaviour only that system has; its main comes from
# orl_test_support (tests/support/test_main.cpp).  Each test case runs as its
# own process inside a fresh private network namespace holding only loopback
# (ORL_TEST_EMULATOR: scripts/netns-run), so that no datagram leaves the
# machine and tests on the fixed multicast ports never meet each other.
# LABEL goes to every case (one label: gtest_discover_tests cannot pass a
# list); "threads" marks programs whose cases start threads (their own, the
# stand-in's or the library's listener and delivery threads), which the
# ThreadSanitizer pass can select.
# Seconds a test case may run before ctest ends it as failed.
set(ORL_TEST_TIMEOUT 300 CACHE STRING "Seconds a test case may run")

function(orl_test_executable name dir)
  cmake_parse_arguments(ARG "" "LABEL" "LINKS" ${ARGN})
  get_filename_component(_system ${ORL_PLATFORM_DIR} NAME)
  file(GLOB _srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${dir}/*.cpp
    ${PROJECT_SOURCE_DIR}/tests/${dir}/${_system}/*.cpp)
  if(NOT _srcs)
    return()
  endif()
  add_executable(${name} ${_srcs})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} GTest::gmock GTest::gtest Threads::Threads)
  set_target_properties(${name} PROPERTIES
    CROSSCOMPILING_EMULATOR "${ORL_TEST_EMULATOR}")
  set(_labels)
  if(ARG_LABEL)
    set(_labels LABELS ${ARG_LABEL})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE ${ORL_GTEST_DISCOVERY_MODE}
    TEST_PREFIX "${dir}."
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${ORL_TEST_TIMEOUT} ${_labels}
    ENVIRONMENT "ORL_MDL_SOURCE_DIR=${PROJECT_SOURCE_DIR};ORL_MDL_BINARY_DIR=${PROJECT_BINARY_DIR}")
endfunction()
