# The resources built into the program: vesk_resource(NAME-in-resource.h TYPE FILE).
vesk_resource(IDR_NOISE SOUND ${CMAKE_CURRENT_SOURCE_DIR}/noise.wav)
