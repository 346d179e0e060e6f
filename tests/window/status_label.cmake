# The status line's label that paints its own background: the same pixels as QLabel.
kolvane_add_test(test_window_status_label
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/status_label_test.cpp
  LIBS kolvane_window
  LABELS window)
