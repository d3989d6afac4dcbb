# A Debian package of what the project installs: `cpack -G DEB` in the build directory.
# Its version is the project's; its dependencies are read off the program's shared
# libraries by dpkg-shlibdeps, which needs the `file` utility.
include(GNUInstallDirs)

# Whoever builds the package maintains it, and the project has no address of its own
# to put there. Left empty, the field is filled when the package is made, by
# cmake/DebianPackage.cmake.
set(VESK_PACKAGE_MAINTAINER "" CACHE STRING
    "Maintainer field of the Debian package, \"Name <address>\"; empty: from DEBFULLNAME and DEBEMAIL")

# The licence as Debian reads it, in usr/share/doc/vesk-noise/copyright: the holder
# and the terms taken from LICENSE (cmake/License.cmake).
set(license_holder "${VESK_COPYRIGHT}")
set(license_terms "${VESK_LICENSE_TERMS}")
# A field's continuation lines start with a space, an empty one is a lone dot.
string(REPLACE "\n" "\n " license_terms " ${license_terms}")
string(REPLACE "\n \n" "\n .\n" license_terms "${license_terms}")
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/copyright @ONLY CONTENT [=[
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Vesk Noise

Files: *
Copyright: @license_holder@
License: MIT
@license_terms@
]=])
install(FILES ${PROJECT_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vesk-noise)

# Directories that the installation makes are drwxr-xr-x, whatever the umask of the
# one who installs or packages (CPack takes this for its own as well).
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_PACKAGE_NAME vesk-noise)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VESK_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "player of 1/f noise with a smoothly gliding loudness")
set(CPACK_PACKAGE_DESCRIPTION [=[
Vesk Noise plays 1/f ("pink") noise, which has equal energy in every octave.
One small window holds everything: a button that switches the sound on and
off, a slider that sets the loudness, and the loudness in whole percent in
the title. Every change of loudness glides instead of jumping, and every start
fades in from silence. The sound goes through PulseAudio or PipeWire's
PulseAudio service.]=])
# Stripped, the program is a fraction of its size with debugging information.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Read when the package is made: the maintainer, and the changelog that Debian asks
# of every package, written from the metainfo's releases.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/DebianPackage.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/DebianChangelog.cmake)
set(CPACK_VESK_METAINFO ${PROJECT_SOURCE_DIR}/resources/io.github.vesknoise.VeskNoise.metainfo.xml)

# The description holds quotes and several lines.
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_GENERATOR DEB)
include(CPack)
