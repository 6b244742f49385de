# cmake -DCHECKER=<check_layers.cmake> -DTABLE=<ARCHITECTURE.md> -DWORK=<folder> -P layers_catch_a_fault.cmake
#
# Shows that the layer test fails when it should: a small tree with the real
# table, one allowed include of each kind and four forbidden ones must fail
# and name exactly the four.
cmake_minimum_required(VERSION 3.24)
file(REMOVE_RECURSE "${WORK}")
file(COPY "${TABLE}" DESTINATION "${WORK}")
file(WRITE "${WORK}/engine/plot.cpp" "#include \"engine/korvel.h\"\n#include \"platform/child_process.h\"\n#include \"xlkit/xlf_oper.h\"\n")
file(WRITE "${WORK}/registry/handle.cpp" "#include \"registry/handle.h\"\n#include \"engine/korvel.h\"\n#include \"korvel_export.h\"\n")
file(WRITE "${WORK}/host/host.cpp" "#  include \"xlkit/xl_types.h\"\n#include \"xlkit/xlf_oper.h\"\n")
file(WRITE "${WORK}/tools/korvel-sheet/main.cpp" "#include \"host/host.h\"\n#include \"../../engine/korvel.h\"\n")
# korvel-sheet's own layers: the run reads books, a formula reads none.
file(WRITE "${WORK}/tools/korvel-sheet/run/evaluator.cpp" "#include \"tools/korvel-sheet/book/workbook.h\"\n")
file(WRITE "${WORK}/tools/korvel-sheet/formula/value_rules.cpp"
  "#include \"tools/korvel-sheet/formula/formula.h\"\n#include \"tools/korvel-sheet/book/workbook.h\"\n")
file(WRITE "${WORK}/tests/engine/plot_test.cpp" "#include \"addin/worksheet_functions.h\"\n")

execute_process(COMMAND "${CMAKE_COMMAND}" -DROOT=${WORK} -P "${CHECKER}"
  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REGEX MATCHALL "[^\n]*: includes [^\n]*" found "${out}${err}")
set(expected
  "engine/plot.cpp: includes \"xlkit/xlf_oper.h\", but engine may not include xlkit"
  "host/host.cpp: includes \"xlkit/xlf_oper.h\", but host may not include xlkit"
  "tools/korvel-sheet/formula/value_rules.cpp: includes \"tools/korvel-sheet/book/workbook.h\", but tools/korvel-sheet/formula may not include tools/korvel-sheet/book"
  "tools/korvel-sheet/main.cpp: includes \"../../engine/korvel.h\", a path that climbs out of its folder")
list(SORT found)
if(code EQUAL 0 OR NOT found STREQUAL expected)
  message(FATAL_ERROR "the layer test did not catch what it should (exit ${code}):\n${out}${err}")
endif()
