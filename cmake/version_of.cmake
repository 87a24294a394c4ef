# The version of a built program: the stamp its --version prints ("Табель 20240219.39433 …"),
# the one the version check compares. Sets TABEL_VERSION_NUMBER and TABEL_VERSION_LINE.
function(tabel_version_of program)
  execute_process(COMMAND "${program}" --version OUTPUT_VARIABLE line RESULT_VARIABLE rc
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  string(REGEX MATCH "^Табель ([0-9]+\\.[0-9]+)" found "${line}")
  if(NOT rc EQUAL 0 OR NOT found)
    message(FATAL_ERROR "${program} --version printed no version: ${line}")
  endif()
  set(TABEL_VERSION_NUMBER "${CMAKE_MATCH_1}" PARENT_SCOPE)
  set(TABEL_VERSION_LINE "${line}" PARENT_SCOPE)
endfunction()
