# Install rules: the library (with its SONAME links; on Windows the DLL in
# bin/ and its import library in lib/), the public header, a CMake package
# (find_package(ORL_MDL) gives ORL_MDL::ORL_MDL64) and a pkg-config file
# (module ORL_MDL), all in the GNUInstallDirs places.
include(CMakePackageConfigHelpers)

set(ORL_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/ORL_MDL CACHE STRING
  "Where the CMake package files are installed, below the prefix")

install(TARGETS ORL_MDL64 EXPORT ORL_MDLTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_COMPONENT Development
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT Development)
install(EXPORT ORL_MDLTargets NAMESPACE ORL_MDL:: DESTINATION ${ORL_INSTALL_CMAKEDIR}
  COMPONENT Development)

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/ORL_MDLConfig.cmake.in
  ${PROJECT_BINARY_DIR}/ORL_MDLConfig.cmake INSTALL_DESTINATION ${ORL_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/ORL_MDLConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/ORL_MDLConfig.cmake ${PROJECT_BINARY_DIR}/ORL_MDLConfigVersion.cmake
  DESTINATION ${ORL_INSTALL_CMAKEDIR} COMPONENT Development)

# The .pc file finds its prefix from its own place, so a staged or moved
# installation still works.
set(_orl_pcdir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(ORL_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH _orl_up /${_orl_pcdir} /)
  string(REGEX REPLACE "/$" "" _orl_up "${_orl_up}")
  set(ORL_PC_PREFIX "\${pcfiledir}/${_orl_up}")
endif()
foreach(_dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${_dir}}")
    set(ORL_PC_${_dir} "${CMAKE_INSTALL_${_dir}}")
  else()
    set(ORL_PC_${_dir} "\${prefix}/${CMAKE_INSTALL_${_dir}}")
  endif()
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/cmake/ORL_MDL.pc.in ${PROJECT_BINARY_DIR}/ORL_MDL.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/ORL_MDL.pc DESTINATION ${_orl_pcdir} COMPONENT Development)
