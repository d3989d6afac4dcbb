# Test names read from the test sources, for tests that run inside a wrapper and so
# cannot be discovered by running the binary. Each source read becomes a configure
# dependency, so a new test is registered at the next build. Forms the readers do not
# understand stop the configure rather than leave a test unregistered.

# vesk_gtest_names(<target> <out-var>): "Suite.Name" of every TEST and TEST_F in the
# target's C++ sources, in source order.
function(vesk_gtest_names target out_var)
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    set(ws "[ \t\r\n]*")
    set(id "([A-Za-z0-9_]+)")
    set(names)
    foreach(source IN LISTS sources)
        if(NOT source MATCHES "\\.(cpp|cc|cxx)$")
            continue()
        endif()
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir})
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
        file(READ ${source} text)
        # A test named in a comment is not a test.
        string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" "" text "${text}")
        string(REGEX REPLACE "//[^\n]*" "" text "${text}")

        string(REGEX MATCH "(^|[^A-Za-z0-9_])(TEST_P|TYPED_TEST|TYPED_TEST_P|GTEST_TEST|RegisterTest)${ws}\\("
               unknown "${text}")
        if(unknown)
            string(STRIP "${CMAKE_MATCH_2}" unknown)
            message(FATAL_ERROR "${source}: ${unknown} is not read by vesk_gtest_names; "
                                "only TEST and TEST_F are registered by name")
        endif()

        string(REGEX MATCHALL "(^|[^A-Za-z0-9_])TEST(_F)?${ws}\\(" macros "${text}")
        string(REGEX MATCHALL "(^|[^A-Za-z0-9_])TEST(_F)?${ws}\\(${ws}${id}${ws},${ws}${id}${ws}\\)"
               tests "${text}")
        list(LENGTH macros macro_count)
        list(LENGTH tests test_count)
        if(NOT macro_count EQUAL test_count)
            message(FATAL_ERROR "${source}: ${macro_count} TEST/TEST_F but only ${test_count} "
                                "of the form TEST(Suite, Name)")
        endif()
        foreach(test IN LISTS tests)
            string(REGEX MATCH "TEST(_F)?${ws}\\(${ws}${id}${ws},${ws}${id}" test "${test}")
            set(name ${CMAKE_MATCH_2}.${CMAKE_MATCH_3})
            if(name MATCHES "DISABLED_")
                message(FATAL_ERROR "${source}: ${name}: the filter would run nothing and pass; "
                                    "skip it with GTEST_SKIP() instead")
            endif()
            list(APPEND names ${name})
        endforeach()
    endforeach()
    if(NOT names)
        message(FATAL_ERROR "${target}: no TEST or TEST_F in its sources")
    endif()
    set(${out_var} ${names} PARENT_SCOPE)
endfunction()

# vesk_unittest_names(<file> <class-var> <names-var>): the one unittest.TestCase class of
# a Python file and its test_ methods, in source order.
function(vesk_unittest_names file class_var names_var)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
    file(STRINGS ${file} lines REGEX "^[ \t]*((async[ \t]+)?def|class)[ \t]")
    set(classes)
    set(names)
    set(in_test_class FALSE)
    foreach(line IN LISTS lines)
        if(line MATCHES "^class[ \t]+([A-Za-z0-9_]+)[ \t]*\\(.*TestCase")
            list(APPEND classes ${CMAKE_MATCH_1})
            set(in_test_class TRUE)
        elseif(line MATCHES "^[a-z]")
            set(in_test_class FALSE)
        elseif(in_test_class AND line MATCHES "^    def[ \t]+(test_[A-Za-z0-9_]*)[ \t]*\\(")
            list(APPEND names ${CMAKE_MATCH_1})
        elseif(line MATCHES "def[ \t]+test_")
            message(FATAL_ERROR "${file}: not a plain method of the test class: ${line}")
        endif()
    endforeach()
    list(LENGTH classes class_count)
    if(NOT class_count EQUAL 1)
        message(FATAL_ERROR "${file}: expected one unittest.TestCase class, found "
                            "${class_count} (${classes})")
    endif()
    if(NOT names)
        message(FATAL_ERROR "${file}: no test_ methods")
    endif()
    set(${class_var} ${classes} PARENT_SCOPE)
    set(${names_var} ${names} PARENT_SCOPE)
endfunction()
