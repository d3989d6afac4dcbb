# Read by cpack when it makes the package (CPACK_PROJECT_CONFIG_FILE).
#
# Whoever makes the package maintains it. With no maintainer configured, that is the
# person whom Debian's own tools (dch, dh_make) take from DEBFULLNAME and DEBEMAIL (or
# EMAIL), else, as dch does without them, the login name at this machine's name.
if(NOT CPACK_GENERATOR STREQUAL "DEB" OR NOT CPACK_DEBIAN_PACKAGE_MAINTAINER STREQUAL "")
    return()
endif()
execute_process(COMMAND id -un OUTPUT_VARIABLE login OUTPUT_STRIP_TRAILING_WHITESPACE)
set(address "$ENV{DEBEMAIL}")
if(address STREQUAL "")
    set(address "$ENV{EMAIL}")
endif()
if(address MATCHES "<")
    # dch also takes DEBEMAIL as a whole "Name <address>".
    set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${address}")
elseif(NOT address STREQUAL "")
    set(name "$ENV{DEBFULLNAME}")
    if(name STREQUAL "")
        set(name "${login}")
    endif()
    set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${name} <${address}>")
else()
    cmake_host_system_information(RESULT host QUERY FQDN)
    set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${login} <${login}@${host}>")
endif()
