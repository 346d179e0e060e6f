# The built program natively on Wayland: weston nested in Xvfb, driven
# with xdotool. Its own lane: `ctest -L wayland`, run by ./test.sh in a
# step of its own.
kolvane_add_test(test_e2e_wayland
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/e2e_wayland_test.cpp
  LIBS kolvane_window Qt6::Gui
  LABELS e2e wayland)
if(TARGET test_e2e_wayland)
  target_compile_definitions(test_e2e_wayland PRIVATE KOLVANE_EXE="$<TARGET_FILE:kolvane>")
  add_dependencies(test_e2e_wayland kolvane)
  set_tests_properties(test_e2e_wayland PROPERTIES TIMEOUT 180)
endif()
