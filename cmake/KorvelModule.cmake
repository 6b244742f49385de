# korvel_add_module(<name> SOURCES ... [DEPENDS <module> ...] [LIBS <lib> ...])
#
# Builds one subsystem folder twice over from the same objects:
#  - korvel_<name>_objects, an OBJECT library that the shared library collects,
#  - korvel_<name>, a STATIC library that tests link directly.
# Every module sees the source tree root on its include path ("engine/korvel.h").
function(korvel_add_module name)
  cmake_parse_arguments(M "" "" "SOURCES;DEPENDS;LIBS" ${ARGN})
  set(objects korvel_${name}_objects)
  add_library(${objects} OBJECT ${M_SOURCES})
  target_include_directories(${objects} PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>)
  target_compile_definitions(${objects} PUBLIC KORVEL_BUILDING)
  target_link_libraries(${objects} PRIVATE korvel_warnings)
  foreach(dep IN LISTS M_DEPENDS)
    target_link_libraries(${objects} PUBLIC korvel_${dep}_objects)
  endforeach()
  if(M_LIBS)
    target_link_libraries(${objects} PUBLIC ${M_LIBS})
  endif()

  add_library(korvel_${name} STATIC)
  target_link_libraries(korvel_${name} PUBLIC ${objects})
  foreach(dep IN LISTS M_DEPENDS)
    target_link_libraries(korvel_${name} PUBLIC korvel_${dep})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY KORVEL_MODULES ${name})
endfunction()

# korvel_platform_sources(<out-var> <file> ...)
# Keeps the portable files and, of the files named *_posix.cpp / *_win32.cpp,
# only those of the platform being built.
function(korvel_platform_sources out)
  set(kept)
  foreach(f IN LISTS ARGN)
    if(f MATCHES "_(posix|win32)\\.cpp$")
      if(f MATCHES "_${KORVEL_PLATFORM}\\.cpp$")
        list(APPEND kept ${f})
      endif()
    else()
      list(APPEND kept ${f})
    endif()
  endforeach()
  set(${out} ${kept} PARENT_SCOPE)
endfunction()

# korvel_add_folder_module(<name> [DEPENDS ...] [LIBS ...])
# A module made of every .cpp file in the current folder (platform files filtered).
function(korvel_add_folder_module name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  korvel_platform_sources(sources ${sources})
  if(NOT sources)
    return()
  endif()
  korvel_add_module(${name} SOURCES ${sources} ${ARGN})
endfunction()
