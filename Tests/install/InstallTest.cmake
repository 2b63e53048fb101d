# Installs the build into a fresh prefix, builds a tiny application against the
# installed package in a directory of its own (nothing of the source tree on its
# paths), runs it, and runs the installed tools.
#   cmake -DBUILD_DIR=<build> -DWORK_DIR=<scratch> -DAPP_SOURCE=<Tests/install/app>
#         -DGENERATOR=<generator> -DCXX=<compiler> [-DTOOLCHAIN=<file>]
#         -DVESK_TEST_ENV_FILE=<build>/VeskTestEnv.cmake -P InstallTest.cmake
include(${VESK_TEST_ENV_FILE})

function(check what)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${out}${err}")
  endif()
  set(last_output "${out}" PARENT_SCOPE)
endfunction()

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
check("cmake --install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

if(TOOLCHAIN)
  set(plugin_dir bin)
  set(exe .exe)
  set(expected bin/VeskMain.dll bin/RenderSystem_GL.dll bin/glew32.dll)
  set(find_args -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN} -DVesk_DIR=${prefix}/lib/cmake/Vesk)
else()
  set(plugin_dir lib/vesk)
  set(exe "")
  set(expected lib/VeskMain.so lib/vesk/RenderSystem_GL.so)
  set(find_args -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX})
endif()
foreach(tool vesk-gl-info vesk-glslpp vesk-ps1x)
  list(APPEND expected bin/${tool}${exe})
endforeach()
foreach(f ${expected} include/vesk/VeskRoot.h include/vesk/VeskRenderSystem.h
          lib/cmake/Vesk/VeskConfig.cmake lib/cmake/Vesk/VeskConfigVersion.cmake lib/cmake/Vesk/VeskTargets.cmake)
  if(NOT EXISTS ${prefix}/${f})
    message(FATAL_ERROR "the package lacks ${f}")
  endif()
endforeach()

file(COPY ${APP_SOURCE}/ DESTINATION ${WORK_DIR}/app)
check("configuring the application" ${CMAKE_COMMAND} -S ${WORK_DIR}/app -B ${WORK_DIR}/app-build -G ${GENERATOR}
      -DCMAKE_BUILD_TYPE=Debug ${find_args})
check("building the application" ${CMAKE_COMMAND} --build ${WORK_DIR}/app-build)

# The package's two spellings of the plug-in agree and point into the prefix.
file(STRINGS ${WORK_DIR}/app-build/package.txt package)
list(GET package 0 by_variable)
list(GET package 1 by_target)
list(GET package 2 plugin_dir_var)
if(NOT by_variable STREQUAL by_target OR NOT EXISTS ${by_variable} OR NOT plugin_dir_var STREQUAL "${prefix}/${plugin_dir}")
  message(FATAL_ERROR "plug-in location: variable ${by_variable}, target ${by_target}, directory ${plugin_dir_var}")
endif()

file(GLOB app ${WORK_DIR}/app-build/vesk-installed-app ${WORK_DIR}/app-build/vesk-installed-app.exe)
set(app_args)
if(TOOLCHAIN)
  # Under Wine the package's Unix path is reached through drive Z:.
  string(REPLACE "/" "\\" windows_path "Z:${by_target}")
  set(app_args "${windows_path}")
endif()
check("running the application" ${CMAKE_COMMAND} -E chdir ${WORK_DIR}/app-build
      ${CMAKE_COMMAND} -E env ${VESK_TEST_ENV} ${VESK_EMULATOR} ${app} ${app_args})
message(STATUS "${last_output}")
check("running the installed vesk-gl-info" ${CMAKE_COMMAND} -E chdir ${WORK_DIR}
      ${CMAKE_COMMAND} -E env ${VESK_TEST_ENV} ${VESK_EMULATOR} ${prefix}/bin/vesk-gl-info${exe} --json)
string(JSON name GET "${last_output}" renderSystem)
if(NOT name STREQUAL "OpenGL Rendering Subsystem")
  message(FATAL_ERROR "installed vesk-gl-info: ${last_output}")
endif()

# The other two tools run on their own from the prefix, no GL needed: each must start
# (find the engine library and GLEW there) and do its one job on a small file.
file(WRITE ${WORK_DIR}/tool.frag "#define LIT 1\n#if LIT\nvoid main() {}\n#endif\n")
check("running the installed vesk-glslpp" ${CMAKE_COMMAND} -E chdir ${WORK_DIR}
      ${CMAKE_COMMAND} -E env ${VESK_TEST_ENV} ${VESK_EMULATOR} ${prefix}/bin/vesk-glslpp${exe} tool.frag)
if(NOT last_output MATCHES "void main\\(\\) {}" OR last_output MATCHES "#if")
  message(FATAL_ERROR "installed vesk-glslpp: ${last_output}")
endif()
file(WRITE ${WORK_DIR}/tool.ps11 "ps.1.1\nmov r0, v0\n")
check("running the installed vesk-ps1x" ${CMAKE_COMMAND} -E chdir ${WORK_DIR}
      ${CMAKE_COMMAND} -E env ${VESK_TEST_ENV} ${VESK_EMULATOR} ${prefix}/bin/vesk-ps1x${exe} tool.ps11)
if(last_output STREQUAL "")
  message(FATAL_ERROR "installed vesk-ps1x printed nothing")
endif()

file(REMOVE_RECURSE ${WORK_DIR})
