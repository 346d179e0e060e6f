# The serial link on pseudo-terminals with the real worker thread.
kolvane_add_test(test_serial
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ring_access_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/port_attributes_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/serial_port_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rx_dump_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ring_stress_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/worker_wake_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/device_control_test.cpp
  LIBS kolvane_serial
  LABELS serial
  THREADS)
