# The transfers on the real main window under the offscreen platform: the
# paced paste and XModem against a device played on a pseudo-terminal.
kolvane_add_test(test_window_transfer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/transfer_window_test.cpp
  LIBS kolvane_window
  LABELS window)
