# The licence's name, holder and terms, read off LICENSE so that what the packages and
# the Windows version resource say cannot drift from it:
#   VESK_LICENSE_NAME       its first line, "MIT License"
#   VESK_COPYRIGHT          the years and the holder, "2026 the Vesk Noise developers"
#   VESK_COPYRIGHT_HOLDER   the holder alone, "the Vesk Noise developers"
#   VESK_LICENSE_TERMS      the text after the copyright line
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
if(NOT license MATCHES "^([^\n]+)\n\nCopyright \\(c\\) (([0-9, -]+) ([^\n]+))\n\n(.+)$")
    message(FATAL_ERROR "LICENSE: no name, 'Copyright (c) YEARS HOLDER' line and terms")
endif()
set(VESK_LICENSE_NAME "${CMAKE_MATCH_1}")
set(VESK_COPYRIGHT "${CMAKE_MATCH_2}")
set(VESK_COPYRIGHT_HOLDER "${CMAKE_MATCH_4}")
string(STRIP "${CMAKE_MATCH_5}" VESK_LICENSE_TERMS)
