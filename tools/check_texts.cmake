# Regenerates one program's texts.h with tools/gbk_texts.py and compares it
# byte for byte with the header in the repository (CTest: texts_h_PROGRAM).
#   cmake -DPYTHON=python3 -DSOURCE_DIR=... -DPROGRAM=meshpull -DOUTPUT=... -P tools/check_texts.cmake
execute_process(
  COMMAND ${PYTHON} ${SOURCE_DIR}/tools/gbk_texts.py ${SOURCE_DIR}/tools/${PROGRAM}_texts.json ${OUTPUT}
  RESULT_VARIABLE generated)
if(NOT generated EQUAL 0)
  message(FATAL_ERROR "tools/gbk_texts.py failed on tools/${PROGRAM}_texts.json (${generated})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT} ${SOURCE_DIR}/${PROGRAM}/texts.h
                RESULT_VARIABLE different)
if(NOT different EQUAL 0)
  message(FATAL_ERROR "${PROGRAM}/texts.h is not what tools/gbk_texts.py writes from tools/${PROGRAM}_texts.json; "
                      "run: python3 tools/gbk_texts.py tools/${PROGRAM}_texts.json ${PROGRAM}/texts.h")
endif()
