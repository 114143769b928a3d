# What the Windows build does differently from the Linux one, in one place.
# ORL_PLATFORM_DIR: the platform folder compiled for this system.
# ORL_LEFT_OUT_SOURCES: files of the layer folders that this system does not
# compile there (the DLL entry is compiled into the DLL itself).
# ORL_TEST_EMULATOR: what runs each test case (a private network namespace on
# Linux; there, on Windows, a wineserver and prefix of its own as well).
# ORL_GTEST_DISCOVERY_MODE: under Wine the test list is read when ctest runs,
# inside the namespace, not at build time.
# ORL_UNIT_TESTS_BUILD: whether tests/ builds on this system.
# orl_shared_library_platform(target): the DLL's or the .so's own link rules.
set(ORL_DLL_ENTRY_SOURCE ${PROJECT_SOURCE_DIR}/src/api/dll_main.cpp)
set(ORL_LEFT_OUT_SOURCES ${ORL_DLL_ENTRY_SOURCE})
if(WIN32)
  # Boost.Asio's sockets; the random source.
  link_libraries(ws2_32 mswsock bcrypt)
  set(ORL_PLATFORM_DIR src/platform/win)
  # The template prefix is made once per build folder, by the first test.
  set(ORL_TEST_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/netns-run ${PROJECT_SOURCE_DIR}/scripts/wine-run
    --template ${PROJECT_BINARY_DIR}/wine-template)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ORL_TEST_EMULATOR})
  set(ORL_GTEST_DISCOVERY_MODE PRE_TEST)
  # The test programs of tests/ build for Windows once their support code
  # (child processes, environment, sockets) has its Windows form.
  set(ORL_UNIT_TESTS_BUILD ON)
  # Winsock 2 is included before any windows.h, and Asio targets Windows 10.
  add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)
else()
  set(ORL_PLATFORM_DIR src/platform/posix)
  set(ORL_TEST_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/netns-run)
  set(ORL_GTEST_DISCOVERY_MODE POST_BUILD)
  set(ORL_UNIT_TESTS_BUILD ON)
endif()

function(orl_shared_library_platform target)
  if(WIN32)
    # ORL_MDL64.dll with its import library ORL_MDL64.lib; the export table
    # holds the dllexport functions of the public header, by plain name.
    target_sources(${target} PRIVATE ${ORL_DLL_ENTRY_SOURCE})
    set_target_properties(${target} PROPERTIES
      PREFIX "" IMPORT_PREFIX "" IMPORT_SUFFIX ".lib"
      RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}
      ARCHIVE_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  else()
    set_target_properties(${target} PROPERTIES
      VERSION ${PROJECT_VERSION} SOVERSION 1
      LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}
      LINK_DEPENDS ${PROJECT_SOURCE_DIR}/src/api/ORL_MDL.map)
    target_link_options(${target} PRIVATE
      -Wl,--version-script=${PROJECT_SOURCE_DIR}/src/api/ORL_MDL.map
      -Wl,--no-undefined -Wl,-z,nodelete)
  endif()
endfunction()
