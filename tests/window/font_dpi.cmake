# The main window's built-in screen font under a font resolution other than
# 96 dots per inch (set by the test before its application starts).
kolvane_add_test(test_window_font_dpi
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/font_dpi_test.cpp
  LIBS kolvane_window
  LABELS window)
