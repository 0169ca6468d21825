# Installs the build tree into a scratch prefix and serves its clients from
# it: a C11 client, a C++ client of the C interface and a client of the C++
# layer (which asks for C++14 and is raised to C++17) found through
# find_package(quorl); and a C client and a C++ layer client built with the
# README's pkg-config lines, which find the libraries at run time through
# the run path they link in, or else through LD_LIBRARY_PATH. The installed
# quorl.h is also compiled on its own as strict C11 and C++11, and quorl.hpp
# as C++17 (and, refused with its message, as C++14).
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

# Runs a command without LD_LIBRARY_PATH; fails with its output unless it
# exits with status 0.
function(run what)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH ${ARGN}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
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
set(layer_header "${prefix}/include/quorl.hpp")
run("quorl.hpp as C++17" ${CXX_COMPILER} -std=c++17 ${strict} -fsyntax-only -x c++ "${layer_header}")
execute_process(COMMAND ${CXX_COMPILER} -std=c++14 -fsyntax-only -x c++ "${layer_header}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0 OR NOT err MATCHES "quorl.hpp needs C\\+\\+17 or later")
  message(FATAL_ERROR "quorl.hpp as C++14 is not refused with its message (${rc}):\n${err}")
endif()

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
foreach(client quorl_c_client quorl_cxx_client quorl_layer_client)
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
run("pkg-config --variable=libdir" ${PKG_CONFIG} --variable=libdir quorl)
string(STRIP "${run_output}" libdir)
set(rpath "-Wl,-rpath,${libdir}")

# The README's lines, with the run path: the programs start as they are.
set(pcclient "${WORK_DIR}/pkg-config-client")
run("building the pkg-config client" ${C_COMPILER} -std=c11 ${strict} ${extra}
    "${CLIENT_DIR}/client.c" ${pcflags} ${rpath} -o "${pcclient}")
run("running the pkg-config client" "${pcclient}")
message(STATUS "${run_output}")
set(pclayer "${WORK_DIR}/pkg-config-layer-client")
run("building the pkg-config C++ layer client" ${CXX_COMPILER} -std=c++17 ${strict} ${extra}
    "${CLIENT_DIR}/layer_client.cpp" -lquorlxx ${pcflags} ${rpath} -o "${pclayer}")
run("running the pkg-config C++ layer client" "${pclayer}")
message(STATUS "${run_output}")

# Without the run path, the loader does not look in the prefix; with
# LD_LIBRARY_PATH it does.
set(plain "${WORK_DIR}/pkg-config-client-without-rpath")
run("building the pkg-config client without a run path" ${C_COMPILER} -std=c11 ${strict}
    ${extra} "${CLIENT_DIR}/client.c" ${pcflags} -o "${plain}")
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH "${plain}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0 OR NOT err MATCHES "libquorl\\.so\\.1")
  message(FATAL_ERROR "a client without a run path found libquorl.so.1 (${rc}):\n${out}${err}")
endif()
run("running the pkg-config client with LD_LIBRARY_PATH" ${CMAKE_COMMAND} -E env
    "LD_LIBRARY_PATH=${libdir}" "${plain}")
message(STATUS "${run_output}")
