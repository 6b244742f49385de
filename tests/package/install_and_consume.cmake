# cmake -DKORVEL_BUILD_DIR=... -DCONSUMER_SOURCE=... -DWORK_DIR=... -DCXX_COMPILER=...
#       [-DCXX_FLAGS=... -DEXE_LINKER_FLAGS=...] -P install_and_consume.cmake
function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n${err}")
  endif()
  message(STATUS "${what}: ok\n${out}")
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/tmp)
set(prefix ${WORK_DIR}/prefix)
run("install" ${CMAKE_COMMAND} --install ${KORVEL_BUILD_DIR} --prefix ${prefix})
foreach(f include/korvel/korvel.h include/korvel/korvel_export.h lib/cmake/korvel/korvelConfig.cmake)
  if(NOT EXISTS ${prefix}/${f})
    message(FATAL_ERROR "the install lacks ${f}")
  endif()
endforeach()
run("configure the consumer" ${CMAKE_COMMAND} -S ${CONSUMER_SOURCE} -B ${WORK_DIR}/build
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_BUILD_TYPE=Release
    "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${EXE_LINKER_FLAGS}")
run("build the consumer" ${CMAKE_COMMAND} --build ${WORK_DIR}/build)
run("run the consumer" ${CMAKE_COMMAND} -E env TMPDIR=${WORK_DIR}/tmp
    ${WORK_DIR}/build/korvel-consumer ${WORK_DIR}/data)
