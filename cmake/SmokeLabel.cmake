# The `smoke` label: one quick test of each kind, so that `ctest -L smoke` shows in
# seconds that a system builds and runs the program.

# vesk_smoke(<test>...): tests registered in this directory with add_test.
function(vesk_smoke)
    foreach(test IN LISTS ARGN)
        set_property(TEST ${test} APPEND PROPERTY LABELS smoke)
    endforeach()
endfunction()

# vesk_smoke_discovered(<target> <test> [<label>...]): a test that
# gtest_discover_tests(<target>) finds when ctest starts. Call it after
# gtest_discover_tests: the label is set by a file that ctest reads after the
# discovered list, in ctest's own policy-less script mode. That replaces the test's
# labels, so name the others it was discovered with.
function(vesk_smoke_discovered target test)
    set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_smoke.cmake)
    set(labels ${ARGN} smoke)
    file(WRITE ${file}
"if(DEFINED ${target}_TESTS)
    list(FIND ${target}_TESTS [==[${test}]==] index)
    if(index EQUAL -1)
        message(FATAL_ERROR [==[${target} has no test ${test} to label smoke]==])
    endif()
    set_tests_properties([==[${test}]==] PROPERTIES LABELS [==[${labels}]==])
endif()
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()
