# The serial link on pseudo-terminals with the real worker thread.
kolvane_add_test(test_serial
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ring_access_test.cpp
  LIBS kolvane_serial
  LABELS serial
  THREADS)
