# Which platform implementation files the modules build: posix or win32.
if(WIN32)
  set(KORVEL_PLATFORM win32)
  include(KorvelWindows)
else()
  set(KORVEL_PLATFORM posix)
endif()

# The warnings every Korvel target builds with: modules, tools, tests,
# benchmarks and examples each link korvel_warnings.
add_library(korvel_warnings INTERFACE)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(korvel_warnings INTERFACE -Wall -Wextra -Wpedantic)
  if(KORVEL_WERROR)
    target_compile_options(korvel_warnings INTERFACE -Werror)
  endif()
endif()
