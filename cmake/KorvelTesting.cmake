# korvel_add_test(<name> SOURCES <file>... LABELS <folder>
#                 [LINK <library>...] [DEFINITIONS <definition>...] [DEPENDS <target>...]
#                 [STANDIN] [PRIVATE_TMPDIR] [SERIAL]
#                 [TEST_PREFIX <prefix>] [PROPERTIES <test property> <value>...])
#
# One GoogleTest executable and its tests, labelled after the tests/ folder
# that holds them, so that a stage picks its tests with `ctest -L`. Every
# test executable links the shared test support (tests/support/) and the
# project's warnings.
#  STANDIN         the program can name the recording stand-in for gnuplot
#                  (KORVEL_STANDIN_PATH) and the built library
#                  (KORVEL_LIBRARY_PATH), and both are built before it.
#  PRIVATE_TMPDIR  the tests run with a TMPDIR of the executable's own: the
#                  library sets up its temporary folder from TMPDIR as it
#                  loads, before main, so only a folder per executable keeps
#                  that folder shared with no other executable.
#  SERIAL          each test runs alone (RUN_SERIAL): a real user's clicks
#                  and keys at a real window, which no other window may take.
function(korvel_add_test name)
  cmake_parse_arguments(T "STANDIN;PRIVATE_TMPDIR;SERIAL" "LABELS;TEST_PREFIX"
                        "SOURCES;LINK;DEFINITIONS;DEPENDS;PROPERTIES" ${ARGN})
  if(NOT T_SOURCES OR NOT T_LABELS)
    message(FATAL_ERROR "korvel_add_test(${name}): SOURCES and LABELS are needed")
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LINK} korvel_test_support GTest::gtest GTest::gtest_main)
  if(T_DEFINITIONS)
    target_compile_definitions(${name} PRIVATE ${T_DEFINITIONS})
  endif()
  if(T_STANDIN)
    target_compile_definitions(${name} PRIVATE
      KORVEL_LIBRARY_PATH="$<TARGET_FILE:korvel>"
      KORVEL_STANDIN_PATH="$<TARGET_FILE:korvel-gnuplot-standin>")
    add_dependencies(${name} korvel-gnuplot-standin korvel)
  endif()
  if(T_DEPENDS)
    add_dependencies(${name} ${T_DEPENDS})
  endif()

  set(properties LABELS ${T_LABELS})
  if(T_PRIVATE_TMPDIR)
    set(tmp ${CMAKE_CURRENT_BINARY_DIR}/tmp/${name})
    file(MAKE_DIRECTORY ${tmp})
    list(APPEND properties ENVIRONMENT "TMPDIR=${tmp}")
  endif()
  if(T_SERIAL)
    list(APPEND properties RUN_SERIAL TRUE)
  endif()
  set(discovery)
  if(T_TEST_PREFIX)
    list(APPEND discovery TEST_PREFIX ${T_TEST_PREFIX})
  endif()
  # Natively the tests are listed when they first run, which spares the
  # build a run of every program; the cross builds list them after the
  # build, under Wine, where a program takes a while to start.
  if(CMAKE_CROSSCOMPILING)
    list(APPEND discovery DISCOVERY_TIMEOUT 60)
  else()
    list(APPEND discovery DISCOVERY_MODE PRE_TEST)
  endif()
  gtest_discover_tests(${name} ${discovery} PROPERTIES ${properties} ${T_PROPERTIES})
endfunction()
