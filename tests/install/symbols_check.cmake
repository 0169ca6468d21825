# Checks the exported interface of libquorl.so: its dynamic symbol table
# defines only names beginning with Quorl_ or quorl (the functions and the
# globals of quorl.h), and its SONAME carries the major version.
#
# cmake -DLIB=... -DNM=... -DREADELF=... [-DSANITIZED=ON] -P symbols_check.cmake
cmake_minimum_required(VERSION 3.20)

execute_process(COMMAND ${NM} -D --defined-only "${LIB}" RESULT_VARIABLE rc
                OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed: ${err}")
endif()
string(REPLACE "\n" ";" lines "${out}")
set(names "")
set(foreign "")
foreach(line IN LISTS lines)
  if(line MATCHES "([^ ]+)$")
    set(name "${CMAKE_MATCH_1}")
    # AddressSanitizer adds an odr indicator beside each exported global.
    if(SANITIZED AND name MATCHES "^__odr_asan[._](.*)$")
      set(name "${CMAKE_MATCH_1}")
    endif()
    if(name MATCHES "^(Quorl_|quorl)")
      list(APPEND names "${name}")
    else()
      list(APPEND foreign "${name}")
    endif()
  endif()
endforeach()
if(foreign)
  list(JOIN foreign "\n  " foreign)
  message(FATAL_ERROR "libquorl.so exports names outside its interface:\n  ${foreign}")
endif()
foreach(required Quorl_Init Quorl_Exit Quorl_FoaNode Quorl_ITE quorlNodeTable
                 quorlBlockSize quorl_termTrue quorl_termNull
                 Quorl_SiftDefaults Quorl_SwapLevels Quorl_Sift Quorl_SetOrder
                 Quorl_GetOrder Quorl_FoaTerminalAt Quorl_SetNodeLimit quorlReorderStats
                 Quorl_OrderEpoch Quorl_SetWorkHook Quorl_SetStopTest
                 Quorl_SetOutOfMemoryHook
                 Quorl_GroupVariables Quorl_VariableGroup Quorl_UngroupVariables
                 Quorl_CheckInvariants)
  if(NOT required IN_LIST names)
    message(FATAL_ERROR "libquorl.so does not export ${required}")
  endif()
endforeach()

execute_process(COMMAND ${READELF} -d "${LIB}" RESULT_VARIABLE rc
                OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "readelf failed: ${err}")
endif()
if(NOT out MATCHES "\\(SONAME\\)[^\n]*\\[libquorl\\.so\\.1\\]")
  message(FATAL_ERROR "the SONAME is not libquorl.so.1:\n${out}")
endif()
