# The installable package: the engine library and its headers, the GL plug-in, the
# tools, and a CMake package configuration, so that an application outside this
# tree can write
#
#   find_package(Vesk CONFIG REQUIRED)
#   target_link_libraries(app PRIVATE Vesk::Main)
#   # the plug-in to load: ${Vesk_RENDERSYSTEM_GL} or $<TARGET_FILE:Vesk::RenderSystem_GL>
#
# Layout under the prefix: bin/ (tools; on Windows also the DLLs and the plug-in),
# lib/ (VeskMain, import library), lib/vesk/ (the plug-in on Linux),
# include/vesk/ (headers), lib/cmake/Vesk/ (the package configuration).
include(CMakePackageConfigHelpers)

set(VESK_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/vesk)
set(VESK_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Vesk)

# Installed binaries find the engine library relative to themselves, wherever the prefix is.
if(NOT WIN32)
  file(RELATIVE_PATH _vesk_bin_to_lib "/${CMAKE_INSTALL_BINDIR}" "/${CMAKE_INSTALL_LIBDIR}")
  file(RELATIVE_PATH _vesk_plugin_to_lib "/${VESK_INSTALL_PLUGINDIR}" "/${CMAKE_INSTALL_LIBDIR}")
  set_target_properties(vesk-gl-info vesk-glslpp vesk-ps1x PROPERTIES INSTALL_RPATH "\$ORIGIN/${_vesk_bin_to_lib}")
  set_target_properties(RenderSystem_GL PROPERTIES INSTALL_RPATH "\$ORIGIN/${_vesk_plugin_to_lib}")
endif()

# A sanitizer build's engine library needs the sanitizer runtimes in every program using it.
if(VESK_SANITIZE)
  target_link_options(VeskMain INTERFACE "$<INSTALL_INTERFACE:-fsanitize=address,undefined>")
endif()
target_include_directories(VeskMain INTERFACE "$<INSTALL_INTERFACE:${VESK_INSTALL_INCLUDEDIR}>")
set_target_properties(VeskMain PROPERTIES EXPORT_NAME Main)

install(TARGETS VeskMain EXPORT VeskTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(TARGETS RenderSystem_GL EXPORT VeskTargets
  LIBRARY DESTINATION ${VESK_INSTALL_PLUGINDIR}
  RUNTIME DESTINATION ${VESK_INSTALL_PLUGINDIR})
install(TARGETS vesk-gl-info vesk-glslpp vesk-ps1x RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/VeskMain/include/ DESTINATION ${VESK_INSTALL_INCLUDEDIR}
  FILES_MATCHING PATTERN "*.h")
if(WIN32 AND _vesk_glew_dll)
  # The plug-in's one GLEW, next to the programs.
  install(FILES "${_vesk_glew_dll}" DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

install(EXPORT VeskTargets NAMESPACE Vesk:: DESTINATION ${VESK_INSTALL_CMAKEDIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/VeskConfig.cmake.in
  ${CMAKE_BINARY_DIR}/VeskConfig.cmake
  INSTALL_DESTINATION ${VESK_INSTALL_CMAKEDIR}
  PATH_VARS VESK_INSTALL_PLUGINDIR VESK_INSTALL_INCLUDEDIR)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/VeskConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/VeskConfig.cmake ${CMAKE_BINARY_DIR}/VeskConfigVersion.cmake
  DESTINATION ${VESK_INSTALL_CMAKEDIR})
