# cmake -DKORVEL_BUILD_DIR=... -DWORK_DIR=... -DLIBDIR=... -DTEST_PROGRAM=... -P installed_addin.cmake
# Installs the build tree to a fresh prefix and runs the ABI-only host test on
# the installed libkorvel.so, once per interface (one emulated Excel per process).
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/tmp)
set(prefix ${WORK_DIR}/prefix)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${KORVEL_BUILD_DIR} --prefix ${prefix}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "install failed (${rc}):\n${out}\n${err}")
endif()
set(library ${prefix}/${LIBDIR}/libkorvel.so)
if(NOT EXISTS ${library})
  message(FATAL_ERROR "the install lacks ${library}")
endif()
foreach(mode Excel12 Excel4)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env KORVEL_INSTALLED_LIBRARY=${library} TMPDIR=${WORK_DIR}/tmp
      ${TEST_PROGRAM} --gtest_filter=*/${mode}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  message(STATUS "${mode}:\n${out}")
  # This GoogleTest has no --gtest_fail_if_no_tests: a filter that matched
  # nothing must not pass either.
  if(NOT rc EQUAL 0 OR NOT out MATCHES "\\[  PASSED  \\] [1-9]")
    message(FATAL_ERROR "the installed add-in failed under ${mode} (${rc}):\n${out}\n${err}")
  endif()
endforeach()
