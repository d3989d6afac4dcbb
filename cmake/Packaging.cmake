# A Debian package of what the project installs: `cpack -G DEB` in the build directory.
# Its version is the project's; its dependencies are read off the program's shared
# libraries by dpkg-shlibdeps, which needs the `file` utility.
set(VESK_PACKAGE_MAINTAINER "Vesk Noise developers <vesk-noise@example.org>"
    CACHE STRING "Maintainer field of the Debian package: name and e-mail address")

set(CPACK_PACKAGE_NAME vesk-noise)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${VESK_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "player of 1/f noise with a smoothly gliding loudness")
set(CPACK_PACKAGE_DESCRIPTION [=[
Vesk Noise plays 1/f ("pink") noise, which has equal energy in every octave.
One small window holds everything: a button that switches the sound on and off,
a slider that sets the loudness, and the loudness in whole percent in the title.
Every change of loudness glides instead of jumping, and every start fades in
from silence. The sound goes through PulseAudio or PipeWire's PulseAudio service.]=])
# Stripped, the program is a fraction of its size with debugging information.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# The description holds quotes and several lines.
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_GENERATOR DEB)
include(CPack)
