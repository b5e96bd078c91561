# A short autoplay run of the built game from a fresh data folder: fails when the game fails or
# when a sanitizer (address, leak, undefined behaviour) reports anything, even if it exits 0.
#   cmake -DLOOTVALE=<binary> -DCONTENT=<content dir> -DDATA_DIR=<scratch dir> [-DARGS=...] -P AutoplayRun.cmake
foreach(var LOOTVALE CONTENT DATA_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "AutoplayRun.cmake: -D${var}=... is required")
  endif()
endforeach()
if(NOT DEFINED GOAL)
  set(GOAL dungeon)
endif()

file(REMOVE_RECURSE "${DATA_DIR}")
file(MAKE_DIRECTORY "${DATA_DIR}")
execute_process(
  COMMAND "${LOOTVALE}" --headless --autoplay --goal ${GOAL} --seed 1 --data-dir "${DATA_DIR}" --content "${CONTENT}"
  RESULT_VARIABLE status
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err
  TIMEOUT 600)

string(REGEX MATCHALL "(ERROR: [A-Za-z]*Sanitizer[^\n]*|[^\n]*runtime error:[^\n]*|SUMMARY: [A-Za-z]*Sanitizer[^\n]*)" reports "${err}")
list(LENGTH reports count)
if(NOT status EQUAL 0 OR count GREATER 0)
  message("${out}")
  message("${err}")
  message(FATAL_ERROR "autoplay --goal ${GOAL}: exit ${status}, ${count} sanitizer report line(s)")
endif()
string(REGEX MATCH "[^\n]*\n?$" last "${out}")
message("autoplay --goal ${GOAL}: exit 0, no sanitizer reports; ${last}")
file(REMOVE_RECURSE "${DATA_DIR}")
