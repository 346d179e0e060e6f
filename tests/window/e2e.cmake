# The built program on a real X server (Xvfb, xdotool, ImageMagick's
# import), a pseudo-terminal as the device. Run by ./test.sh with the rest;
# `ctest -L e2e` runs these alone.
kolvane_add_test(test_e2e_window
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/e2e_test.cpp ${CMAKE_CURRENT_LIST_DIR}/e2e_x11.cpp
  LIBS kolvane_window Qt6::Gui X11::X11
  LABELS e2e)
if(TARGET test_e2e_window)
  target_compile_definitions(test_e2e_window PRIVATE KOLVANE_EXE="$<TARGET_FILE:kolvane>")
  add_dependencies(test_e2e_window kolvane)
  set_tests_properties(test_e2e_window PROPERTIES TIMEOUT 120)
endif()
