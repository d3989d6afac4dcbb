# The resources built into the program: vesk_resource(NAME-in-resource.h TYPE FILE).
vesk_resource(IDR_NOISE SOUND ${CMAKE_CURRENT_SOURCE_DIR}/noise.wav)
vesk_resource(IDR_MAINFRAME ICON ${CMAKE_CURRENT_SOURCE_DIR}/vesk.ico)
vesk_resource(IDI_PATTERN ICON ${CMAKE_CURRENT_SOURCE_DIR}/pattern.ico)
