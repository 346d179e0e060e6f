# The engine's outward calls over the serial link, the full reset among them.
kolvane_add_test(test_window_terminal_link
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/terminal_link_test.cpp
  LIBS kolvane_window
  LABELS window)
