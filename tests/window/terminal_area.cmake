# The terminal area's repaint of the engine's damage.
kolvane_add_test(test_window_terminal_area
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/terminal_area_test.cpp
  LIBS kolvane_window
  LABELS window)
