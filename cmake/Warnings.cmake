# Warnings on for the project's own targets. They become errors only where asked
# (the developers' presets and CI): an optimiser's false positive in a compiler we
# have not met must not cost a packager or a user the program.
option(VESK_WERROR "Treat compiler warnings as errors" OFF)

# GCC's and clang's, also for checks that run a compiler themselves.
set(VESK_GNU_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion)

function(vesk_warnings target)
    if(MSVC)
        target_compile_options(${target} PRIVATE /W4 $<$<BOOL:${VESK_WERROR}>:/WX>)
    else()
        target_compile_options(${target} PRIVATE ${VESK_GNU_WARNINGS}
                                                 $<$<BOOL:${VESK_WERROR}>:-Werror>)
    endif()
endfunction()
