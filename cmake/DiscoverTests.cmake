# GoogleTest cases as ctest tests, named "<group>.<Suite>.<Name>" after the platform's
# VESK_TEST_PREFIX, with its VESK_TEST_LABELS and listed as its VESK_TEST_DISCOVERY says
# (cmake/Platform.cmake). In a Windows build they run under Wine (the toolchain's
# emulator), are named "windows-<processor>.<group>.<Suite>.<Name>" and carry the label
# `windows`; they are listed when ctest starts, so a Windows tree builds without Wine.

# vesk_discover_tests(<target> <group> [SMOKE <Suite.Name>] [TIMEOUT <seconds>])
function(vesk_discover_tests target group)
    cmake_parse_arguments(PARSE_ARGV 2 arg "" "SMOKE;TIMEOUT" "")
    set(prefix ${VESK_TEST_PREFIX}${group}.)
    set(properties)
    if(VESK_TEST_LABELS)
        list(APPEND properties LABELS "${VESK_TEST_LABELS}")
    endif()
    if(arg_TIMEOUT)
        list(APPEND properties TIMEOUT ${arg_TIMEOUT})
    endif()
    if(properties)
        set(properties PROPERTIES ${properties})
    endif()
    gtest_discover_tests(${target} TEST_PREFIX ${prefix} ${VESK_TEST_DISCOVERY} ${properties})
    if(arg_SMOKE)
        vesk_smoke_discovered(${target} ${prefix}${arg_SMOKE} ${VESK_TEST_LABELS})
    endif()
endfunction()
