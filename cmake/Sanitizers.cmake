# VESK_SANITIZE: every target built with AddressSanitizer (LeakSanitizer with it) and
# UndefinedBehaviorSanitizer, each error fatal. The `sanitize` preset sets the
# sanitizers' run-time options for the tests it runs (tests/CMakeLists.txt chooses them).
option(VESK_SANITIZE "Build with AddressSanitizer, LeakSanitizer and UBSan" OFF)
if(VESK_SANITIZE)
    # Beyond `undefined`, floating point: a conversion to an integer that cannot hold
    # the value, and a division by zero (the slider and the icons scale in doubles).
    set(VESK_SANITIZE_FLAGS
        -fsanitize=address,undefined,float-cast-overflow,float-divide-by-zero
        -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_compile_options(${VESK_SANITIZE_FLAGS})
    add_link_options(${VESK_SANITIZE_FLAGS})
endif()
