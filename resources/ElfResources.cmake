# On Linux each file is pulled into read-only data with .incbin and listed in a table
# that FindResourceBytes searches.
enable_language(ASM)

set(resource_asm "")
set(resource_decls "")
set(resource_rows "")
foreach(name type path IN ZIP_LISTS resource_names resource_types resource_files)
    string(APPEND resource_asm
        "    .balign 16\n    .global vesk_res_${name}\nvesk_res_${name}:\n"
        "    .incbin \"${path}\"\n    .global vesk_res_${name}_end\nvesk_res_${name}_end:\n")
    string(APPEND resource_decls
        "extern const std::uint8_t vesk_res_${name}[];\nextern const std::uint8_t vesk_res_${name}_end[];\n")
    string(APPEND resource_rows
        "    {${name}, \"${type}\", vesk_res_${name}, vesk_res_${name}_end},\n")
endforeach()

file(CONFIGURE OUTPUT ${gen}/ResourceData.S CONTENT
    "    .section .rodata\n${resource_asm}    .section .note.GNU-stack,\"\",@progbits\n")
file(CONFIGURE OUTPUT ${gen}/ResourceTable.cpp CONTENT [=[
// Generated from resources/ResourceList.cmake.
#include <cstring>

#include "resources/Resources.h"
#include "resources/resource.h"

extern "C" {
@resource_decls@}

namespace {
struct Row {
    unsigned id;
    const char* type;
    const std::uint8_t* begin;
    const std::uint8_t* end;
};
const Row rows[] = {
@resource_rows@};
}  // namespace

std::span<const std::uint8_t> FindResourceBytes(unsigned id, const char* type) {
    for (const Row& row : rows)
        if (row.id == id && std::strcmp(row.type, type) == 0) return {row.begin, row.end};
    return {};
}
]=] @ONLY)
set_source_files_properties(${gen}/ResourceData.S PROPERTIES OBJECT_DEPENDS "${resource_files}")
target_sources(vesk_resources PRIVATE ${gen}/ResourceData.S ${gen}/ResourceTable.cpp)

# The desktop entry and icon 128 for the desktop's icon theme, so the program shows
# in the application menu and the taskbar. The GTK program names itself vesk-noise,
# and window managers match that name to the entry's file name, so the entry keeps it;
# the metainfo for software centres carries the reverse-DNS id and names the entry.
include(GNUInstallDirs)
install(FILES vesk-noise.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES io.github.vesknoise.VeskNoise.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 32)
    install(FILES vesk-noise-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME vesk-noise.png)
endforeach()
