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
foreach(f include/korvel/korvel.h include/korvel/korvel_export.h include/korvel/gnuplot.hpp
          include/korvel/gnuplot_entry.h lib/cmake/korvel/korvelConfig.cmake
          bin/korvel-sheet share/man/man1/korvel-sheet.1)
  if(NOT EXISTS ${prefix}/${f})
    message(FATAL_ERROR "the install lacks ${f}")
  endif()
endforeach()
# `man korvel-sheet` finds the page under the prefix, and it renders.
find_program(MAN_PROGRAM man)
if(MAN_PROGRAM)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env MANPATH=${prefix}/share/man MANWIDTH=80 ${MAN_PROGRAM} korvel-sheet
                  RESULT_VARIABLE man_rc OUTPUT_VARIABLE man_out ERROR_VARIABLE man_err)
  if(NOT man_rc EQUAL 0 OR NOT man_out MATCHES "korvel-sheet - calculate a workbook")
    message(FATAL_ERROR "man korvel-sheet failed (${man_rc}):\n${man_out}\n${man_err}")
  endif()
endif()
run("configure the consumer" ${CMAKE_COMMAND} -S ${CONSUMER_SOURCE} -B ${WORK_DIR}/build
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_BUILD_TYPE=Release
    "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${EXE_LINKER_FLAGS}")
run("build the consumer" ${CMAKE_COMMAND} --build ${WORK_DIR}/build)
run("run the consumer" ${CMAKE_COMMAND} -E env TMPDIR=${WORK_DIR}/tmp
    ${WORK_DIR}/build/korvel-consumer ${WORK_DIR}/data)
