# The real main window under the offscreen platform: Qt key, mouse and
# wheel events through to a pseudo-terminal device.
kolvane_add_test(test_window_input
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/input_events_test.cpp
  LIBS kolvane_window Qt6::Test
  LABELS window)
