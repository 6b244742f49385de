# Checks one built XLL with the target's objdump: the PE kind for its
# bitness, Excel's entry points and the KORVEL interface exported under the
# expected names and nothing else, and imports from Windows' own DLLs only.
# With STRIPPED set (the builds that ship), it carries no debug sections.
# The worksheet functions are read from the add-in's registration table.
# cmake -DXLL=<file> -DOBJDUMP=<objdump> -DBITS=<4|8> -DTABLE=<addin/registration_table.cpp> [-DSTRIPPED=ON]
#       -P check_binary.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${OBJDUMP} -p ${XLL} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${XLL} failed")
endif()
set(failures "")

if(BITS EQUAL 4)
  set(format "pei-i386")
  set(magic "PE32")
else()
  set(format "pei-x86-64")
  set(magic "PE32\\+")
endif()
if(NOT dump MATCHES "file format ${format}")
  string(APPEND failures "not a ${format} image\n")
endif()
if(NOT dump MATCHES "\\(${magic}\\)")
  string(APPEND failures "not a ${magic} image\n")
endif()
if(NOT dump MATCHES "\n\tDLL\n")
  string(APPEND failures "not marked as a DLL\n")
endif()

# Exported names: the lines of the name pointer table. Square brackets
# group list elements in CMake, so they go before the text is split.
string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n(\t\\[ *[0-9]+\\] [^\n]+\n)+" table "${dump}")
string(REGEX REPLACE "[][]" "" table "${table}")
string(REGEX MATCHALL "\t *[0-9]+ [^\n]+" entries "${table}")
set(exports "")
foreach(e IN LISTS entries)
  string(REGEX REPLACE "^\t *[0-9]+ " "" name "${e}")
  list(APPEND exports "${name}")
endforeach()

# Excel's callbacks, under the names Excel gives them.
set(excel_entries xlAutoOpen xlAutoClose xlAddInManagerInfo12 xlAddInManagerInfo)
foreach(name IN LISTS excel_entries)
  if(NOT name IN_LIST exports)
    string(APPEND failures "${name} is not exported under its plain name\n")
  endif()
endforeach()

# The worksheet functions, as the add-in's registration table lists their
# declarations; each declaration is named after its export.
file(READ ${TABLE} table_source)
string(REGEX MATCH "registration_table\\[\\] = {[^}]*}" table_entries "${table_source}")
string(REGEX MATCHALL "&[A-Za-z0-9_]+_function" table_entries "${table_entries}")
set(worksheet_entries "")
foreach(e IN LISTS table_entries)
  string(REGEX REPLACE "^&(.*)_function$" "\\1" name "${e}")
  list(APPEND worksheet_entries "${name}")
endforeach()
if(NOT worksheet_entries)
  string(APPEND failures "no worksheet function found in ${TABLE}\n")
endif()
foreach(name IN LISTS worksheet_entries)
  if(NOT name IN_LIST exports)
    string(APPEND failures "${name} is registered but not exported under its plain name\n")
  endif()
endforeach()
# And the reverse: every plain name but Excel's callbacks and Korvel's C
# entries for programs is a worksheet function, so it must be registered.
foreach(name IN LISTS exports)
  if(NOT name MATCHES "^(_Z|korvel_|xlAuto|xlAddInManagerInfo)" AND NOT name IN_LIST worksheet_entries)
    string(APPEND failures "${name} is exported but not in the registration table\n")
  endif()
endforeach()

# The KORVEL interface, by its mangled stems.
set(korvel_stems
  _ZN6KORVEL12set_path_exe _ZN6KORVEL12get_path_exe _ZN6KORVEL13set_path_temp
  _ZN6KORVEL13get_path_temp _ZN6KORVEL11get_versionEv _ZN6KORVEL4Plot18initialization_varE
  _ZN6KORVEL4PlotC1ERKbRKiS4_ _ZN6KORVEL4PlotC1ERKS0_ _ZN6KORVEL4PlotaSERKS0_ _ZN6KORVEL4PlotD1Ev
  _ZN6KORVEL4Plot8get_FILEEv _ZN6KORVEL4Plot7commandEPKc _ZN6KORVEL4Plot10command_cdEPKc
  _ZN6KORVEL4Plot15get_current_dir _ZN6KORVEL4Plot15set_current_dirEv _ZN6KORVEL4Plot13get_FILE_OPENEPKc
  _ZN6KORVEL4Plot16get_value_string _ZN6KORVEL4Plot16get_value_double
  _ZN6KORVEL4Plot13command_arrow _ZN6KORVEL4Plot13command_label _ZN6KORVEL4Plot12plot_Vectors)
foreach(stem IN LISTS korvel_stems)
  set(found OFF)
  foreach(name IN LISTS exports)
    string(FIND "${name}" "${stem}" at)
    if(at EQUAL 0)
      set(found ON)
    endif()
  endforeach()
  if(NOT found)
    string(APPEND failures "no export begins with ${stem}\n")
  endif()
endforeach()

# The workbook runner's peek at a plot's messages, at where its gnuplot reads
# and how it ended, and its markers between calls, plain C names.
set(runner_entries korvel_peek_plot_messages korvel_plot_input_state korvel_plot_end_reason korvel_runner_marker_stem
  korvel_plot_send_marker)
foreach(name IN LISTS runner_entries)
  if(NOT name IN_LIST exports)
    string(APPEND failures "${name} is not exported under its plain name\n")
  endif()
endforeach()

# korvel/gnuplot.hpp's entry points, plain C names.
set(gnuplot_entries korvel_gnuplot_open korvel_gnuplot_close korvel_gnuplot_command korvel_gnuplot_block
  korvel_gnuplot_file korvel_gnuplot_number korvel_gnuplot_text korvel_gnuplot_messages korvel_gnuplot_end_reason
  korvel_gnuplot_folder korvel_gnuplot_check korvel_gnuplot_text_of)
foreach(name IN LISTS gnuplot_entries)
  if(NOT name IN_LIST exports)
    string(APPEND failures "${name} is not exported under its plain name\n")
  endif()
endforeach()

# Nothing else leaves the library: no decorated names, no run-time symbols.
foreach(name IN LISTS exports)
  if(NOT name IN_LIST excel_entries AND NOT name IN_LIST worksheet_entries AND NOT name IN_LIST runner_entries
     AND NOT name IN_LIST gnuplot_entries AND NOT name MATCHES "^_ZN6KORVEL")
    string(APPEND failures "unexpected export ${name}\n")
  endif()
endforeach()

# Imports: Windows' own DLLs only, never a MinGW run-time DLL.
string(REGEX MATCHALL "DLL Name: [^\n]+" import_lines "${dump}")
set(imports "")
foreach(i IN LISTS import_lines)
  string(SUBSTRING "${i}" 10 -1 dll)
  list(APPEND imports "${dll}")
endforeach()
if(NOT imports)
  string(APPEND failures "no imports found\n")
endif()
foreach(dll IN LISTS imports)
  string(TOLOWER "${dll}" dll)
  if(NOT dll MATCHES "^(kernel32|user32|msvcrt|ucrtbase|advapi32|ntdll|api-ms-win-[a-z0-9-]+)\\.dll$")
    string(APPEND failures "imports ${dll}, which is not one of Windows' own DLLs\n")
  endif()
endforeach()

if(STRIPPED)
  execute_process(COMMAND ${OBJDUMP} -h ${XLL} OUTPUT_VARIABLE sections)
  string(REGEX MATCHALL "\\.debug_[a-z_]+" debug "${sections}")
  if(debug)
    list(JOIN debug ", " debug)
    string(APPEND failures "carries debug sections (${debug}): not stripped\n")
  endif()
endif()

list(LENGTH exports export_count)
if(failures)
  message(FATAL_ERROR "${XLL}:\n${failures}")
endif()
string(REPLACE ";" ", " imports "${imports}")
message(STATUS "${XLL}: ${format}, ${export_count} exports, imports ${imports}")
