# tolvane_add_test(NAME SOURCES ... [LIBS ...] [ENV ...])
# One QtTest program per behaviour, run by CTest on the offscreen platform.
function(tolvane_add_test name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS;ENV" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;${T_ENV}"
        TIMEOUT 240)
endfunction()
