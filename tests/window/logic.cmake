# The window's plain logic: files, texts and layout arithmetic. It needs
# neither Qt nor the other modules, so its sources are built in directly.
kolvane_add_test(test_window_logic
  SOURCES
    ${PROJECT_SOURCE_DIR}/tests/window/config_file_test.cpp
    ${PROJECT_SOURCE_DIR}/tests/window/palette_file_test.cpp
    ${PROJECT_SOURCE_DIR}/tests/window/status_line_test.cpp
    ${PROJECT_SOURCE_DIR}/tests/window/error_messages_test.cpp
    ${PROJECT_SOURCE_DIR}/tests/window/layout_test.cpp
    ${PROJECT_SOURCE_DIR}/src/window/config_file.cpp
    ${PROJECT_SOURCE_DIR}/src/window/palette_file.cpp
    ${PROJECT_SOURCE_DIR}/src/window/status_line.cpp
    ${PROJECT_SOURCE_DIR}/src/window/error_messages.cpp
    ${PROJECT_SOURCE_DIR}/src/window/layout.cpp
  LIBS kolvane_common)
