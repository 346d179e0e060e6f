# The quit signals caught in the test process itself.
kolvane_add_test(test_window_quit_signals
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/quit_signals_test.cpp
  LIBS kolvane_window
  LABELS window)
