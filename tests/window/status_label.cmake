# The status labels and the cursor block, which paint their own background:
# the same pixels as QLabel on the real window.
kolvane_add_test(test_window_status_label
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/status_label_test.cpp
  LIBS kolvane_window
  LABELS window)
