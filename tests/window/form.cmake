# The real main window on the offscreen platform: start-up, the main loop
# tick, the error reporter and shut-down, then the whole program's receive
# road from a pseudo-terminal to the pixels of the window.
kolvane_add_test(test_window_form
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/form_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/form_pty_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/form_rig.h
  LIBS kolvane_window
  LABELS window)
