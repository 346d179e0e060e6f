kolvane_add_test(test_input
  SOURCES key_codes_test.cpp key_translation_test.cpp hot_keys_test.cpp mouse_reports_test.cpp
          control_string_test.cpp info_box_test.cpp
  LIBS kolvane_input)
