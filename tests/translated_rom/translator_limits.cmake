# Runs rom_translator on the images that test its limits (cmake -P, from CTest):
#   CASE=full_work_list: swamped_tables.bin overflows the work list of the entry
#     set; the translator must fail with its message and write no output.
#   CASE=listed_roots: listed_root.bin with an entry list naming 0x8003 65,536
#     times and then 0x8000; the routine at 0x8000 must still get its block.
# Arguments: TRANSLATOR, IMAGES (the folder of the images), OUT_DIR.
set(output ${OUT_DIR}/${CASE}.cpp)
file(REMOVE ${output})
if(CASE STREQUAL "full_work_list")
    execute_process(COMMAND ${TRANSLATOR} --rom ${IMAGES}/swamped_tables.bin --output ${output}
        RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(result EQUAL 0)
        message(FATAL_ERROR "the translation succeeded with a full work list:\n${out}")
    endif()
    if(NOT err MATCHES "the work list of the entry set is full")
        message(FATAL_ERROR "no work-list message, exit ${result}:\n${err}")
    endif()
    if(EXISTS ${output})
        message(FATAL_ERROR "a failed translation left ${output}")
    endif()
elseif(CASE STREQUAL "listed_roots")
    string(REPEAT "0x8003\n" 65536 lines)
    file(WRITE ${OUT_DIR}/listed_roots.entries "${lines}0x8000\n")
    execute_process(COMMAND ${TRANSLATOR} --rom ${IMAGES}/listed_root.bin --output ${output}
        --entries ${OUT_DIR}/listed_roots.entries
        RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "the translation failed, exit ${result}:\n${err}")
    endif()
    file(READ ${output} text)
    if(NOT text MATCHES "\nL8000:\n")
        message(FATAL_ERROR "the last listed root 0x8000 has no block:\n${out}")
    endif()
else()
    message(FATAL_ERROR "unknown CASE ${CASE}")
endif()
