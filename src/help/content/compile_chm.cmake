# Compiles the help pages into one .chm: cmake -DSOURCE_DIR= -DWORK_DIR= -DOUTPUT= -DCHMCMD= -DTEST_CHMLIB= -P
# chmcmd must run in the project's folder (else [MAP]'s #include is not found and no context map is written,
# without a word), and it exits 0 after errors: its report is read instead, and the map is checked.
file(REMOVE_RECURSE ${WORK_DIR})
file(COPY ${SOURCE_DIR}/ DESTINATION ${WORK_DIR}
  PATTERN CMakeLists.txt EXCLUDE PATTERN compile_chm.cmake EXCLUDE)

# The context map holds the topics only: a pop-up number found there would open a page instead of its
# text from cshelp.txt.
file(STRINGS ${WORK_DIR}/help_contexts.h defines REGEX "^#define IDH_")
list(FILTER defines EXCLUDE REGEX "^#define IDH_POPUP_")
list(JOIN defines "\n" defines)
file(WRITE ${WORK_DIR}/help_topics.h "${defines}\n")

execute_process(COMMAND ${CHMCMD} velmor.hhp
  WORKING_DIRECTORY ${WORK_DIR}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(report "${out}${err}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "chmcmd failed (${status}):\n${report}")
endif()
# Every error counts, and so do warnings of missing files: the pages share one folder, where chmcmd's
# spurious anchor error does not occur.
string(REGEX MATCHALL "[^\n]*(Error|error|Warning|warning|not found|missing)[^\n]*" problems "${report}")
if(problems)
  list(JOIN problems "\n" problems)
  message(FATAL_ERROR "chmcmd reported problems:\n${problems}")
endif()
if(NOT EXISTS ${WORK_DIR}/velmor.chm)
  message(FATAL_ERROR "chmcmd wrote no velmor.chm:\n${report}")
endif()

# The context map: HELP_CONTEXT numbers are resolved through /#IVB.
execute_process(COMMAND ${TEST_CHMLIB} velmor.chm "/#IVB" ivb.bin
  WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT EXISTS ${WORK_DIR}/ivb.bin)
  message(FATAL_ERROR "velmor.chm has no context map (/#IVB): ${status}\n${out}${err}")
endif()
file(SIZE ${WORK_DIR}/ivb.bin ivb_size)
if(ivb_size LESS 12)
  message(FATAL_ERROR "velmor.chm has an empty context map (/#IVB, ${ivb_size} bytes)")
endif()

file(COPY_FILE ${WORK_DIR}/velmor.chm ${OUTPUT})
