kolvane_add_test(transfer_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/send_text_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/xmodem_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/paste_feeder_test.cpp
  LIBS kolvane_transfer)

# XModem against lrzsz over a socat pseudo-terminal pair (run by ./test.sh).
kolvane_add_test(transfer_interop_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/xmodem_interop_test.cpp
  LIBS kolvane_transfer kolvane_serial
  LABELS interop)
if(TARGET transfer_interop_test)
  target_compile_definitions(transfer_interop_test PRIVATE
    KOLVANE_DEVICE_SIM="${CMAKE_CURRENT_LIST_DIR}/xmodem_device_sim.sh")
endif()
