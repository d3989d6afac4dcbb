# The resources built into the program, on every platform:
#   vesk_resource(NAME TYPE FILE)  a file, TYPE e.g. SOUND or ICON
#   vesk_string(NAME TEXT)         an entry of the string table
# NAME is a macro of resource.h.
vesk_resource(IDR_NOISE SOUND ${CMAKE_CURRENT_SOURCE_DIR}/noise.wav)
vesk_resource(IDR_MAINFRAME ICON ${CMAKE_CURRENT_SOURCE_DIR}/vesk.ico)
vesk_resource(IDI_PATTERN ICON ${CMAKE_CURRENT_SOURCE_DIR}/pattern.ico)

vesk_string(IDS_ABOUTBOX "&About Vesk...")
