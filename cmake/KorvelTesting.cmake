# The tests/ folder this file is included from; each folder below it is one
# label and one build target.
set(KORVEL_TESTS_DIR ${CMAKE_CURRENT_SOURCE_DIR})

# korvel_test_folder(<out>): the tests/ folder (its first level) that the
# current CMakeLists.txt lies in.
function(korvel_test_folder out)
  file(RELATIVE_PATH rel ${KORVEL_TESTS_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "/.*" "" rel "${rel}")
  set(${out} "${rel}" PARENT_SCOPE)
endfunction()

# korvel_add_test(<name> SOURCES <file>... LABELS <folder>
#                 [LINK <library>...] [DEFINITIONS <definition>...] [DEPENDS <target>...]
#                 [STANDIN] [PRIVATE_TMPDIR] [SERIAL]
#                 [TEST_PREFIX <prefix>] [PROPERTIES <test property> <value>...])
#
# One GoogleTest executable and its tests, labelled after the tests/ folder
# that holds them and with no other label, so that `ctest -L '^engine$'`
# needs only what `korvel_tests_engine` builds (see korvel_add_folder_targets
# below). LABELS must name that folder; it is checked, not derived, so that a
# reader sees the label where the test is declared. Every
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
  korvel_test_folder(folder)
  if(NOT T_LABELS STREQUAL folder)
    message(FATAL_ERROR "korvel_add_test(${name}): LABELS ${T_LABELS}, but a test carries the label "
                        "of its own tests/ folder alone: LABELS ${folder}")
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

# korvel_tests_<folder>: one target per tests/ folder that builds every
# target the folder declares (its test programs and their helpers), so that
# one folder's tests build with one command:
#   cmake --build --preset linux --target korvel_tests_engine
# What a folder's tests need from outside it (the library, the stand-in)
# comes through those targets' own dependencies. Made once every folder has
# been read, since a folder declares its targets in any way it likes, not
# only through korvel_add_test.
function(korvel_folder_targets_of dir out)
  set(found)
  get_directory_property(targets DIRECTORY ${dir} BUILDSYSTEM_TARGETS)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      list(APPEND found ${t})
    endif()
  endforeach()
  get_directory_property(subdirs DIRECTORY ${dir} SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    korvel_folder_targets_of(${sub} more)
    list(APPEND found ${more})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(korvel_add_folder_targets)
  get_directory_property(dirs DIRECTORY ${KORVEL_TESTS_DIR} SUBDIRECTORIES)
  foreach(dir IN LISTS dirs)
    get_filename_component(folder ${dir} NAME)
    # The shared support library holds no tests.
    if(folder STREQUAL "support")
      continue()
    endif()
    korvel_folder_targets_of(${dir} targets)
    add_custom_target(korvel_tests_${folder})
    if(targets)
      add_dependencies(korvel_tests_${folder} ${targets})
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${KORVEL_TESTS_DIR} CALL korvel_add_folder_targets)
