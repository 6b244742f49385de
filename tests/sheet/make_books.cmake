# Has LibreOffice write the spreadsheet files the korvel-sheet tests read, as
# its own conversions: the example workbooks from their CSV, the two-sheet
# example from its flat-XML source, and the hand-made Excel-convention book to
# .ods (so LibreOffice's reading of its shared formula meets ours). One
# soffice at a time, with a profile of its own: parallel runs that share a
# profile fail.
#   cmake -DSOFFICE=... -DOUT=... -DEXAMPLES=... -DMAKE_EXCEL_BOOK=... -P make_books.cmake
if(NOT SOFFICE)
  message(FATAL_ERROR "soffice not found: install LibreOffice Calc (bash scripts/setup-debian.sh spreadsheet)")
endif()
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT}/xlsx ${OUT}/ods)
set(profile "-env:UserInstallation=file://${OUT}/profile")

execute_process(COMMAND ${MAKE_EXCEL_BOOK} ${OUT}/excel_conventions.xlsx RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "make_excel_book failed: ${rc}")
endif()

# soffice_convert(<format> <infilter or ""> files...)
function(soffice_convert format infilter)
  set(filter_args)
  if(infilter)
    set(filter_args "--infilter=${infilter}")
  endif()
  execute_process(COMMAND ${SOFFICE} ${profile} --headless --norestore ${filter_args}
                          --convert-to ${format} --outdir ${OUT}/${format} ${ARGN}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
  foreach(f IN LISTS ARGN)
    get_filename_component(stem ${f} NAME_WE)
    if(NOT EXISTS ${OUT}/${format}/${stem}.${format})
      message(FATAL_ERROR "soffice did not write ${stem}.${format} (exit ${rc}):\n${out}\n${err}")
    endif()
  endforeach()
endfunction()

# Comma-separated, double-quoted, UTF-8, from line 1, numbers read as in
# English (1033) whatever the machine's locale, "detect special numbers" on;
# formulas are taken as formulas.
set(csv_filter "CSV:44,34,76,1,,1033,false,true")
file(GLOB examples ${EXAMPLES}/*.csv)
foreach(format xlsx ods)
  soffice_convert(${format} ${csv_filter} ${examples})
  soffice_convert(${format} "" ${EXAMPLES}/damped.fods)
endforeach()
soffice_convert(ods "" ${OUT}/excel_conventions.xlsx)
file(REMOVE_RECURSE ${OUT}/profile)
