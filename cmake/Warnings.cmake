# Warnings on for the project's own targets. They become errors only where asked
# (the developers' presets and CI): an optimiser's false positive in a compiler we
# have not met must not cost a packager or a user the program.
option(VESK_WERROR "Treat compiler warnings as errors" OFF)

function(vesk_warnings target)
    if(MSVC)
        target_compile_options(${target} PRIVATE /W4 $<$<BOOL:${VESK_WERROR}>:/WX>)
    else()
        target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                                 -Wsign-conversion $<$<BOOL:${VESK_WERROR}>:-Werror>)
    endif()
endfunction()
