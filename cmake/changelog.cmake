# Run at install time: the Debian changelog of the package, one entry for this build, named
# by the program's own version stamp. Expects TABEL_PROGRAM, TABEL_MAINTAINER, TABEL_OUT.
include(${CMAKE_CURRENT_LIST_DIR}/version_of.cmake)
tabel_version_of("${TABEL_PROGRAM}")
string(TIMESTAMP now "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE "${TABEL_OUT}/changelog"
  "tabel (${TABEL_VERSION_NUMBER}) unstable; urgency=medium\n\n"
  "  * ${TABEL_VERSION_LINE}\n\n"
  " -- ${TABEL_MAINTAINER}  ${now}\n")
execute_process(COMMAND gzip -9 -n -f "${TABEL_OUT}/changelog" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "gzip failed on ${TABEL_OUT}/changelog")
endif()
