# orl_folder_library(name dir deps...): a static library of every .cpp in dir.
# A folder with no sources yet gives an interface library, so that the layers
# above it still link.
function(orl_folder_library name dir)
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  list(REMOVE_ITEM _srcs ${ORL_LEFT_OUT_SOURCES})
  if(_srcs)
    add_library(${name} STATIC ${_srcs})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/include)
    target_include_directories(${name} SYSTEM PUBLIC ${PICOJSON_INCLUDE_DIR})
    target_link_libraries(${name} PUBLIC ${ARGN})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/include)
    target_include_directories(${name} SYSTEM INTERFACE ${PICOJSON_INCLUDE_DIR})
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()

# orl_test_executable(name dir deps...): one GoogleTest program of every .cpp
# in tests/dir and in its subfolder for this system (tests/dir/posix or
# tests/dir/win, named like the platform folder), which holds the tests of
# behaviour only that system has; its main comes from orl_test_support
# (tests/support/test_main.cpp).  Each test case runs as its own process inside a fresh
# private network namespace holding only loopback (scripts/netns-run), so that
# no datagram leaves the machine and tests on the fixed multicast ports never
# meet each other.
function(orl_test_executable name dir)
  get_filename_component(_system ${ORL_PLATFORM_DIR} NAME)
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${dir}/*.cpp
    ${CMAKE_SOURCE_DIR}/tests/${dir}/${_system}/*.cpp)
  if(NOT _srcs)
    return()
  endif()
  add_executable(${name} ${_srcs})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gmock GTest::gtest Threads::Threads)
  set_target_properties(${name} PROPERTIES
    CROSSCOMPILING_EMULATOR "${ORL_TEST_EMULATOR}")
  gtest_discover_tests(${name}
    DISCOVERY_MODE ${ORL_GTEST_DISCOVERY_MODE}
    TEST_PREFIX "${dir}."
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300
    ENVIRONMENT "ORL_MDL_SOURCE_DIR=${CMAKE_SOURCE_DIR};ORL_MDL_BINARY_DIR=${CMAKE_BINARY_DIR}")
endfunction()
