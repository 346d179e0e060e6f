kolvane_add_test(terminal_text_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_screen_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/char_output_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/terminal_reset_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/cp437_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/box_glyphs_test.cpp
  LIBS kolvane_terminal)

kolvane_add_test(engine_fuzz_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine_fuzz_test.cpp
  LIBS kolvane_terminal)
