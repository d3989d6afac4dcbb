# The one place that chooses the platform: the rest of the build reads what it sets.
#
#   VESK_FRAMEWORK_BACKEND          framework/'s backend folder: gtk | win32
#   VESK_AUDIO_BACKEND              volume/'s audio service folder: pulse | winmm
#   VESK_RESOURCES_CMAKE            how resources/ builds the resources into the program
#   VESK_PACKAGING_CMAKE            what cpack makes of an installed tree
#   VESK_GENERATOR_DIRS             the generators of resources/, where they can run
#   VESK_PROGRAM_DESTINATION        where the exe goes when installed
#   VESK_STATIC_CXX_RUNTIME_FLAGS   what VESK_STATIC_CXX_RUNTIME links with
#   VESK_TEST_DIRS                  tests/' folders that this tree runs, in order
#   VESK_GOOGLETEST_FROM_SOURCES    GoogleTest built from its sources with the tree
#   VESK_TEST_PREFIX, VESK_TEST_LABELS  what every test's name starts with and carries
#   VESK_TEST_DISCOVERY             how gtest_discover_tests lists a target's tests
#   VESK_SOUND_SERVERS              the private servers each sound test runs on
#   VESK_SOUND_WRAPPER              what a sound test's program runs inside, on its server
if(WIN32)
    # Windows resources (icons, sound, strings, version, manifest) go through windres.
    enable_language(RC)
    set(VESK_FRAMEWORK_BACKEND win32)
    set(VESK_AUDIO_BACKEND winmm)
    set(VESK_RESOURCES_CMAKE ${PROJECT_SOURCE_DIR}/resources/WindowsResources.cmake)
    set(VESK_PACKAGING_CMAKE ${PROJECT_SOURCE_DIR}/cmake/WindowsPackaging.cmake)
    # A cross build has no way to run what it builds.
    set(VESK_GENERATOR_DIRS "")
    # A Windows program's folder holds the exe itself, beside its readme and licence.
    set(VESK_PROGRAM_DESTINATION .)
    # The toolchain links every runtime into the exe already.
    set(VESK_STATIC_CXX_RUNTIME_FLAGS "")
    # The portable logic, the framework's pure parts, and what only the Windows exes
    # have: their resources, windows and sound under Wine.
    set(VESK_TEST_DIRS unit framework windows)
    # Debian's GoogleTest is built for Linux only.
    set(VESK_GOOGLETEST_FROM_SOURCES ON)
    # The exes run under Wine (the toolchain's emulator).
    set(VESK_TEST_PREFIX windows-${CMAKE_SYSTEM_PROCESSOR}.)
    set(VESK_TEST_LABELS windows)
    # Listed when ctest starts, so a Windows tree builds without Wine; each listing
    # boots Wine in a fresh prefix, on CI maybe a busy two-core one.
    set(VESK_TEST_DISCOVERY DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120)
    # Wine's winepulse reaches PulseAudio; the Linux side records the sink's monitor.
    set(VESK_SOUND_SERVERS pulseaudio)
    set(VESK_SOUND_WRAPPER ${PROJECT_SOURCE_DIR}/tests/harness/with-monitor-capture --)
else()
    set(VESK_FRAMEWORK_BACKEND gtk)
    set(VESK_AUDIO_BACKEND pulse)
    set(VESK_RESOURCES_CMAKE ${PROJECT_SOURCE_DIR}/resources/ElfResources.cmake)
    set(VESK_PACKAGING_CMAKE ${PROJECT_SOURCE_DIR}/cmake/Packaging.cmake)
    set(VESK_GENERATOR_DIRS tools)
    include(GNUInstallDirs)
    set(VESK_PROGRAM_DESTINATION ${CMAKE_INSTALL_BINDIR})
    set(VESK_STATIC_CXX_RUNTIME_FLAGS -static-libstdc++ -static-libgcc)
    if(VESK_SANITIZE)
        # Our code at work under the sanitizers, from the unit tests to a session of the
        # program; the generators, the installation, the fuzzer and the other compilers
        # are the default tree's.
        set(VESK_TEST_DIRS unit framework framework/gtk sound e2e)
    else()
        set(VESK_TEST_DIRS unit framework framework/gtk resources sample fuzz sound e2e
                           compilers)
    endif()
    set(VESK_GOOGLETEST_FROM_SOURCES OFF)
    set(VESK_TEST_PREFIX "")
    set(VESK_TEST_LABELS "")
    set(VESK_TEST_DISCOVERY "")
    set(VESK_SOUND_SERVERS pulseaudio pipewire)
    set(VESK_SOUND_WRAPPER "")
endif()
