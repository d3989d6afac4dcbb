# Run by cpack once the package's files are staged (CPACK_PRE_BUILD_SCRIPTS).
#
# Debian asks every package for a changelog in its own format, in
# usr/share/doc/<package>/changelog.gz: one entry for each release in the metainfo,
# newest first as there, signed by the package's maintainer on the release's day.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
    return()
endif()
file(READ "${CPACK_VESK_METAINFO}" metainfo)
string(REGEX MATCHALL "<release version=\"[^\"]+\" date=\"[^\"]+\"" releases "${metainfo}")
if(NOT releases)
    message(FATAL_ERROR "${CPACK_VESK_METAINFO}: no <release version=... date=...>")
endif()
set(text "")
foreach(release IN LISTS releases)
    string(REGEX MATCH "version=\"([^\"]+)\" date=\"([^\"]+)\"" _ "${release}")
    set(version "${CMAKE_MATCH_1}")
    execute_process(COMMAND date -u -R -d "${CMAKE_MATCH_2}" OUTPUT_VARIABLE day
                    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    if(NOT text STREQUAL "")
        string(APPEND text "\n")
    endif()
    string(APPEND text "${CPACK_PACKAGE_NAME} (${version}) unstable; urgency=medium

  * Release ${version}.

 -- ${CPACK_DEBIAN_PACKAGE_MAINTAINER}  ${day}
")
endforeach()

set(doc "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/share/doc/${CPACK_PACKAGE_NAME}")
file(WRITE "${doc}/changelog" "${text}")
# The packaged file is rw-r--r-- whatever the umask, and compressed as Debian's
# tools do: at the highest level, with no name or time in the gzip header.
file(CHMOD "${doc}/changelog" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
execute_process(COMMAND gzip -9n "${doc}/changelog" COMMAND_ERROR_IS_FATAL ANY)
