kolvane_add_test(transfer_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/send_text_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/xmodem_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/paste_feeder_test.cpp
  LIBS kolvane_transfer)
