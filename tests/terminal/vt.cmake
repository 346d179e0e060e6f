kolvane_add_test(vt_interpreter_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/vt_interpreter_test.cpp
  LIBS kolvane_terminal)
