# tolvane_add_test(NAME SOURCES ... [LIBS ...] [ENV ...])
# One QtTest program per behaviour, run by CTest on the offscreen platform.
function(tolvane_add_test name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS;ENV" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
    # Beside the program, its help runtime and Hilfe/: a frame made in a test finds its help as installed.
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TOLVANE_BIN_DIR})
    add_dependencies(${name} hhctrl tolhilfe)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;${T_ENV}"
        TIMEOUT 240)
endfunction()
