# Compiles the help file in a fixed folder and copies the finished file to OUTPUT.
# chmcmd writes the absolute paths of the topics into #STRINGS; compiling always in the same folder keeps
# the paths of the building machine out of the file. Builds running at the same time take turns.
#   cmake -DCHMCMD=... -DSOURCE_DIR=... -DFILES=a;b -DSTAGE=/fixed/folder -DOUTPUT=... -P BuildHelpFile.cmake
file(LOCK "${STAGE}.lock" GUARD PROCESS TIMEOUT 600 RESULT_VARIABLE locked)
if(NOT locked EQUAL 0)
    message(FATAL_ERROR "Cannot lock ${STAGE}.lock: ${locked}")
endif()
file(REMOVE_RECURSE "${STAGE}")
file(MAKE_DIRECTORY "${STAGE}")
foreach(file IN LISTS FILES)
    get_filename_component(folder "${file}" DIRECTORY)
    file(COPY "${SOURCE_DIR}/${file}" DESTINATION "${STAGE}/${folder}")
endforeach()
execute_process(COMMAND "${CHMCMD}" --verbosity 0 TolHilfe.hhp
    WORKING_DIRECTORY "${STAGE}" RESULT_VARIABLE result)
# chmcmd leaves a partial file when it fails: only a finished one is copied.
if(NOT result EQUAL 0 OR NOT EXISTS "${STAGE}/TolHilfe.chm")
    file(REMOVE_RECURSE "${STAGE}")
    message(FATAL_ERROR "chmcmd failed (${result})")
endif()
get_filename_component(output_dir "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${output_dir}")
file(COPY_FILE "${STAGE}/TolHilfe.chm" "${OUTPUT}.part")
file(RENAME "${OUTPUT}.part" "${OUTPUT}")
file(REMOVE_RECURSE "${STAGE}")
