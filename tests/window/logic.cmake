# The window's plain logic: files, texts and layout arithmetic.
kolvane_add_test(test_window_logic
  SOURCES
    ${PROJECT_SOURCE_DIR}/tests/window/config_file_test.cpp
    ${PROJECT_SOURCE_DIR}/tests/window/palette_file_test.cpp
    ${PROJECT_SOURCE_DIR}/tests/window/status_line_test.cpp
    ${PROJECT_SOURCE_DIR}/tests/window/error_messages_test.cpp
    ${PROJECT_SOURCE_DIR}/tests/window/layout_test.cpp
    ${PROJECT_SOURCE_DIR}/tests/window/dialog_folder_test.cpp
    ${PROJECT_SOURCE_DIR}/tests/window/main_loop_schedule_test.cpp
  LIBS kolvane_window)
