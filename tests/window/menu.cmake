# The command menu: its decisions as plain functions, then every command on
# the real main window under the offscreen platform.
kolvane_add_test(test_window_menu_logic
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/menu_logic_test.cpp
    ${PROJECT_SOURCE_DIR}/src/window/menu_logic.cpp
  LIBS kolvane_common)
kolvane_add_test(test_window_menu
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/menu_commands_test.cpp
  LIBS kolvane_window Qt6::Test
  LABELS window)
