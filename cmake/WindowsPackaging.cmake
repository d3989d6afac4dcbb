# What a Windows user is handed, made by cpack in a release tree (README.md, "Windows"):
#   cpack -G ZIP    a folder with the exe, README.txt and LICENSE
#   cpack -G NSIS   an installer for the user alone, without administrator rights, with a
#                   Start-menu shortcut, an entry in the installed programs and an
#                   uninstaller (cmake/nsis/NSIS.template.in); Debian's nsis has makensis
# Both as text with CR LF line ends, which every Windows editor shows as lines.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(VESK_WINDOWS_BITS 64)
else()
    set(VESK_WINDOWS_BITS 32)
endif()
configure_file(${PROJECT_SOURCE_DIR}/resources/README-windows.txt.in
               ${PROJECT_BINARY_DIR}/package/README.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_BINARY_DIR}/package/LICENSE
               @ONLY NEWLINE_STYLE CRLF)
install(FILES ${PROJECT_BINARY_DIR}/package/README.txt ${PROJECT_BINARY_DIR}/package/LICENSE
        DESTINATION .)

set(CPACK_PACKAGE_NAME vesk-noise)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "${VESK_COPYRIGHT_HOLDER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Vesk Noise, a player of 1/f noise")
# vesk-noise-VERSION-win32 or -win64, the zip's folder too.
set(VESK_PACKAGE_FILE_NAME vesk-noise-${PROJECT_VERSION}-win${VESK_WINDOWS_BITS})
set(CPACK_PACKAGE_FILE_NAME ${VESK_PACKAGE_FILE_NAME})
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Vesk Noise")
# The uninstall entry's key: one for every version, so that a newer one installs over it.
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "Vesk Noise")

set(CPACK_MODULE_PATH ${PROJECT_SOURCE_DIR}/cmake/nsis)
set(CPACK_NSIS_PACKAGE_NAME "Vesk Noise ${PROJECT_VERSION}")
set(CPACK_NSIS_DISPLAY_NAME "Vesk Noise")
set(CPACK_NSIS_COMPRESSOR "/SOLID lzma")
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/resources/vesk.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/resources/vesk.ico)
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
# Read by the template.
set(CPACK_VESK_EXE vesk-noise.exe)
if(VESK_WINDOWS_BITS EQUAL 64)
    set(CPACK_VESK_64BIT ON)
else()
    set(CPACK_VESK_64BIT OFF)
endif()

set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_GENERATOR ZIP NSIS)
include(CPack)

# The zip and the installer under Wine: on in the release presets, whose exe they hold.
option(VESK_PACKAGE_TESTS "Test the Windows zip and installer (cpack) under Wine" OFF)
if(VESK_PACKAGE_TESTS)
    enable_testing()
    add_subdirectory(${PROJECT_SOURCE_DIR}/tests/package ${PROJECT_BINARY_DIR}/tests/package)
endif()
