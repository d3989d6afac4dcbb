# The dialog templates as Windows resources: tools/dialogs/DialogScript.cpp, linked with
# the portable template sources, is built for the build machine and writes them as a
# resource script, which windres compiles into the exe like the rest of its resources.
#
#   vesk_dialog_resources(TARGET SOURCES file... DEFINITIONS def...)
#
# makes TARGET, an object library of the compiled script. A cross build has no way to
# run what it builds, so the generator is compiled here by the build machine's own C++
# compiler, with the same definitions as the templates get in the program.
find_program(VESK_HOST_CXX NAMES c++ g++ clang++
             DOC "The build machine's C++ compiler, for the dialog templates' generator")
if(NOT VESK_HOST_CXX)
    message(FATAL_ERROR "No C++ compiler for the build machine (c++, g++ or clang++): "
                        "the dialog resources are generated with one (Debian: g++)")
endif()

function(vesk_dialog_resources target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;DEFINITIONS")
    set(gen ${CMAKE_CURRENT_BINARY_DIR}/${target})
    set(tool ${gen}/dialog-script)
    if(CMAKE_HOST_WIN32)
        string(APPEND tool .exe)
    endif()
    set(sources ${PROJECT_SOURCE_DIR}/tools/dialogs/DialogScript.cpp
                ${PROJECT_SOURCE_DIR}/framework/DialogTemplate.cpp)
    foreach(source IN LISTS arg_SOURCES)
        get_filename_component(source ${source} ABSOLUTE)
        list(APPEND sources ${source})
    endforeach()
    set(definitions "")
    foreach(definition IN LISTS arg_DEFINITIONS)
        list(APPEND definitions -D${definition})
    endforeach()
    set(werror "")
    if(VESK_WERROR)
        set(werror -Werror)
    endif()
    # The headers that the template sources and the generator read.
    set(headers ${PROJECT_SOURCE_DIR}/framework/DialogTemplate.h
                ${PROJECT_SOURCE_DIR}/framework/AfxTypes.h
                ${PROJECT_SOURCE_DIR}/framework/AfxVocabulary.h
                ${PROJECT_SOURCE_DIR}/resources/resource.h)
    add_custom_command(OUTPUT ${tool}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${gen}
        COMMAND ${VESK_HOST_CXX} -std=c++20 ${VESK_GNU_WARNINGS} ${werror}
                -I${PROJECT_SOURCE_DIR} ${definitions} -o ${tool} ${sources}
        DEPENDS ${sources} ${headers}
        COMMENT "Building the dialog templates' generator for the build machine"
        VERBATIM)
    add_custom_command(OUTPUT ${gen}/dialogs.rc
        COMMAND ${tool} ${gen}/dialogs.rc
        DEPENDS ${tool}
        COMMENT "Writing the dialog templates as a resource script"
        VERBATIM)
    # An object library, as the linker would leave out a resource object of a static
    # one that no code refers to.
    add_library(${target} OBJECT ${gen}/dialogs.rc)
endfunction()
