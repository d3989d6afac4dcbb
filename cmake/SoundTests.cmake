# Tests against real private sound servers, each run with a server of its own
# (tests/harness/with-sound-server). They run inside that wrapper, so they are
# registered by the names in their sources, not discovered.

set(VESK_SOUND_HARNESS ${PROJECT_SOURCE_DIR}/tests/harness/with-sound-server)
set(VESK_DISPLAY_HARNESS ${PROJECT_SOURCE_DIR}/tests/harness/with-display)

# vesk_sound_tests(TARGET [DESKTOP] [TIMEOUT seconds] [PROCESSORS n]): every test in the
# target's sources, named by the server and the test without its suite; suite NoServer
# runs without a server. DESKTOP gives each run on a server a private display too
# (tests/harness/with-display). PROCESSORS keeps that many cores free for a test that
# listens to real-time sound.
#
# Each runs on every server of VESK_SOUND_SERVERS inside VESK_SOUND_WRAPPER, named and
# labelled as the platform's tests are (cmake/Platform.cmake). On Linux that is
# PulseAudio and PipeWire. A Windows exe runs under Wine, whose winepulse reaches the
# server, on PulseAudio, inside with-monitor-capture, which records the sink's monitor
# for it; its names start "windows-<processor>." and it carries the label `windows` too.
function(vesk_sound_tests target)
    cmake_parse_arguments(arg "DESKTOP" "TIMEOUT;PROCESSORS" "" ${ARGN})
    if(NOT arg_PROCESSORS)
        set(arg_PROCESSORS 1)
    endif()
    if(NOT arg_TIMEOUT)
        set(arg_TIMEOUT 120)
    endif()
    set(prefix ${VESK_TEST_PREFIX})
    set(labels sound ${VESK_TEST_LABELS})
    set(all_servers ${VESK_SOUND_SERVERS})
    # Empty but in a cross build, whose exes run under the toolchain's emulator.
    set(program ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:${target}>)
    set(capture ${VESK_SOUND_WRAPPER})
    if(arg_DESKTOP)
        list(APPEND capture ${VESK_DISPLAY_HARNESS} --)
    endif()
    vesk_gtest_names(${target} names)
    foreach(name IN LISTS names)
        if(name MATCHES "^NoServer\\.")
            set(servers none)
        else()
            set(servers ${all_servers})
        endif()
        string(REGEX REPLACE "^[^.]*\\." "" short ${name})
        foreach(server IN LISTS servers)
            set(test ${prefix}${server}.${short})
            if(server STREQUAL "none")
                set(wrapper)
            else()
                set(wrapper ${capture})
            endif()
            add_test(NAME ${test}
                     COMMAND ${VESK_SOUND_HARNESS} ${server} -- ${wrapper} ${program}
                             --gtest_filter=${name})
            set_tests_properties(${test} PROPERTIES TIMEOUT ${arg_TIMEOUT} LABELS "${labels}"
                                                    PROCESSORS ${arg_PROCESSORS})
        endforeach()
    endforeach()
endfunction()
