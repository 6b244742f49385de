# korvel_standin_test(<name> LABEL <label> LINK <library>... SOURCES <file>...)
# A GoogleTest executable that can name the recording stand-in for gnuplot
# (KORVEL_STANDIN_PATH) and the built library (KORVEL_LIBRARY_PATH), and runs
# with a TMPDIR of its own, so its load-time folder is shared with no other
# executable.
function(korvel_standin_test name)
  cmake_parse_arguments(T "" "LABEL" "LINK;SOURCES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LINK} GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE
    KORVEL_LIBRARY_PATH="$<TARGET_FILE:korvel>"
    KORVEL_STANDIN_PATH="$<TARGET_FILE:korvel-gnuplot-standin>"
    KORVEL_GOLDEN_DIR="${PROJECT_SOURCE_DIR}/tests/golden")
  add_dependencies(${name} korvel-gnuplot-standin korvel)
  set(tmp ${CMAKE_CURRENT_BINARY_DIR}/tmp/${name})
  file(MAKE_DIRECTORY ${tmp})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES ENVIRONMENT "TMPDIR=${tmp}" LABELS ${T_LABEL})
endfunction()
