# On Windows the resources are the exe's own: a resource script generated from the
# list, compiled by windres, and found with FindResource at run time.
set(rc_files "")
foreach(name type path IN ZIP_LISTS resource_names resource_types resource_files)
    # ICON makes the system's icon group of the .ico; any other type is a named one.
    string(APPEND rc_files "${name} ${type} \"${path}\"\n")
endforeach()
set(rc_strings "")
foreach(name text IN ZIP_LISTS string_names string_texts)
    string(APPEND rc_strings "    ${name}, \"${text}\"\n")
endforeach()

# System DPI aware, so Windows does not scale the window's bitmap on a screen of more
# than 96 DPI. No Common Controls 6: with it the controls take the system's visual
# style, and under Wine, which has no theme, the push button comes out flat; without it
# the button and the trackbar are the classic 3-D controls on Windows and Wine alike.
configure_file(vesk-noise.manifest.in ${gen}/vesk-noise.manifest @ONLY)
configure_file(vesk-noise.rc.in ${gen}/vesk-noise.rc @ONLY)
set_source_files_properties(${gen}/vesk-noise.rc PROPERTIES
    OBJECT_DEPENDS "${resource_files};${gen}/vesk-noise.manifest;${CMAKE_CURRENT_SOURCE_DIR}/resource.h")

# An object library, not part of the static one: the linker would leave out a
# resource object that no code refers to. Every exe that links vesk_resources gets it.
add_library(vesk_resources_rc OBJECT ${gen}/vesk-noise.rc)
target_include_directories(vesk_resources_rc PRIVATE ${PROJECT_SOURCE_DIR})
target_sources(vesk_resources PRIVATE Win32ResourceBytes.cpp
                              INTERFACE $<TARGET_OBJECTS:vesk_resources_rc>)
