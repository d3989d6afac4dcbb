# GoogleTest cases as ctest tests, named "<group>.<Suite>.<Name>". In a Windows build
# they run under Wine (the toolchain's emulator), are named
# "windows-<processor>.<group>.<Suite>.<Name>" and carry the label `windows`; they are
# listed when ctest starts, so a Windows tree builds without Wine.

# vesk_discover_tests(<target> <group> [SMOKE <Suite.Name>] [TIMEOUT <seconds>])
function(vesk_discover_tests target group)
    cmake_parse_arguments(PARSE_ARGV 2 arg "" "SMOKE;TIMEOUT" "")
    set(timeout)
    if(arg_TIMEOUT)
        set(timeout TIMEOUT ${arg_TIMEOUT})
    endif()
    if(WIN32)
        set(prefix windows-${CMAKE_SYSTEM_PROCESSOR}.${group}.)
        set(labels windows)
        # Each listing boots Wine in a fresh prefix, on CI maybe a busy two-core one.
        gtest_discover_tests(${target} TEST_PREFIX ${prefix} DISCOVERY_MODE PRE_TEST
                             DISCOVERY_TIMEOUT 120 PROPERTIES LABELS "${labels}" ${timeout})
    else()
        set(prefix ${group}.)
        set(labels)
        if(timeout)
            set(timeout PROPERTIES ${timeout})
        endif()
        gtest_discover_tests(${target} TEST_PREFIX ${prefix} ${timeout})
    endif()
    if(arg_SMOKE)
        vesk_smoke_discovered(${target} ${prefix}${arg_SMOKE} ${labels})
    endif()
endfunction()
