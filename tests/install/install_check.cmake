# Installs the build tree into a scratch prefix and serves three clients
# from it: a C11 and a C++ client found through find_package(quorl), and a C
# client built with the flags of pkg-config. The installed header is also
# compiled on its own as strict C11 and C++11.
#
# cmake -DBUILD_DIR=... -DCLIENT_DIR=... -DWORK_DIR=... -DLIBDIR=...
#       -DGENERATOR=... [-DMAKE_PROGRAM=...] -DC_COMPILER=... -DCXX_COMPILER=...
#       [-DPKG_CONFIG=...] [-DEXTRA_FLAGS=...] -P install_check.cmake
cmake_minimum_required(VERSION 3.20)

foreach(var BUILD_DIR CLIENT_DIR WORK_DIR LIBDIR GENERATOR C_COMPILER CXX_COMPILER)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()
separate_arguments(extra UNIX_COMMAND "${EXTRA_FLAGS}")
set(strict -Wall -Wextra -Wpedantic -Werror)

# Runs a command; fails with its output unless it exits with status 0.
function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${ARGN}\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

set(prefix "${WORK_DIR}/prefix")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

run("cmake --install" ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}")
foreach(f include/quorl.h ${LIBDIR}/libquorl.so.1.0.0 ${LIBDIR}/cmake/quorl/quorlConfig.cmake
          ${LIBDIR}/cmake/quorl/quorlConfigVersion.cmake ${LIBDIR}/pkgconfig/quorl.pc)
  if(NOT EXISTS "${prefix}/${f}")
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
foreach(link libquorl.so libquorl.so.1)
  if(NOT IS_SYMLINK "${prefix}/${LIBDIR}/${link}")
    message(FATAL_ERROR "not installed as a link: ${LIBDIR}/${link}")
  endif()
endforeach()

# The header alone.
set(header "${prefix}/include/quorl.h")
run("quorl.h as C11" ${C_COMPILER} -std=c11 ${strict} -fsyntax-only -x c "${header}")
run("quorl.h as C++11" ${CXX_COMPILER} -std=c++11 ${strict} -fsyntax-only -x c++ "${header}")

# (a), (b): find_package(quorl) and quorl::quorl.
set(build "${WORK_DIR}/cmake-clients")
set(configure ${CMAKE_COMMAND} -S "${CLIENT_DIR}" -B "${build}" -G "${GENERATOR}"
    "-DCMAKE_PREFIX_PATH=${prefix}" "-DCMAKE_C_COMPILER=${C_COMPILER}"
    "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}" "-DCMAKE_C_FLAGS=${EXTRA_FLAGS}"
    "-DCMAKE_CXX_FLAGS=${EXTRA_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${EXTRA_FLAGS}")
if(MAKE_PROGRAM)
  list(APPEND configure "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}")
endif()
run("configuring the CMake clients" ${configure})
run("building the CMake clients" ${CMAKE_COMMAND} --build "${build}")
foreach(client quorl_c_client quorl_cxx_client)
  run("running ${client}" "${build}/${client}")
  message(STATUS "${run_output}")
endforeach()

# (c): pkg-config.
if(NOT PKG_CONFIG)
  message(FATAL_ERROR "pkg-config was not found when the build was configured")
endif()
set(ENV{PKG_CONFIG_PATH} "${prefix}/${LIBDIR}/pkgconfig")
run("pkg-config --variable=includedir" ${PKG_CONFIG} --variable=includedir quorl)
string(STRIP "${run_output}" includedir)
file(REAL_PATH "${includedir}" includedir)
file(REAL_PATH "${prefix}/include" expected)
if(NOT includedir STREQUAL expected)
  message(FATAL_ERROR "quorl.pc names ${includedir}, not the prefix it was installed to")
endif()
run("pkg-config --cflags --libs" ${PKG_CONFIG} --cflags --libs quorl)
separate_arguments(pcflags UNIX_COMMAND "${run_output}")
set(pcclient "${WORK_DIR}/pkg-config-client")
run("building the pkg-config client" ${C_COMPILER} -std=c11 ${strict} ${extra}
    "${CLIENT_DIR}/client.c" ${pcflags} -o "${pcclient}")
run("running the pkg-config client" ${CMAKE_COMMAND} -E env
    "LD_LIBRARY_PATH=${prefix}/${LIBDIR}" "${pcclient}")
message(STATUS "${run_output}")
