# Runs a fuzzer once over every file in the folders INPUTS, without fuzzing.
# Files are passed one by one, so libFuzzer never writes into the folders.
# Names beginning with "." (the placeholders that keep empty folders) are
# skipped; with ALLOW_EMPTY a folder without inputs passes, with RECURSE the
# folders' subfolders are replayed too.
set(files)
foreach(folder IN LISTS INPUTS)
  if(NOT IS_DIRECTORY "${folder}")
    message(FATAL_ERROR "No folder ${folder}")
  endif()
  if(RECURSE)
    file(GLOB_RECURSE found LIST_DIRECTORIES false "${folder}/*")
  else()
    file(GLOB found LIST_DIRECTORIES false "${folder}/*")
  endif()
  foreach(file IN LISTS found)
    get_filename_component(base "${file}" NAME)
    if(NOT base MATCHES "^\\.")
      list(APPEND files "${file}")
    endif()
  endforeach()
endforeach()
list(SORT files)
list(LENGTH files count)
if(count EQUAL 0)
  if(ALLOW_EMPTY)
    message(STATUS "No inputs in ${INPUTS}")
    return()
  endif()
  message(FATAL_ERROR "No inputs in ${INPUTS}")
endif()
message(STATUS "Replaying ${count} inputs through ${FUZZER}")
# No single allocation of a gigabyte: under the fuzzers' limits none is
# needed, and a regression input that asks for one then fails.
execute_process(COMMAND "${FUZZER}" -rss_limit_mb=2048 -malloc_limit_mb=1024 -timeout=10 ${files}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${FUZZER} failed (${result}) on one of its inputs")
endif()
