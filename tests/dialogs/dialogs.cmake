# Serial-port discovery on fake and real tty trees; the connect dialog and
# the palette editor under the offscreen platform.
kolvane_add_test(test_port_discovery
  SOURCES ${PROJECT_SOURCE_DIR}/tests/dialogs/port_discovery_test.cpp
  LIBS kolvane_dialogs)
kolvane_add_test(test_dialogs
  SOURCES
    ${PROJECT_SOURCE_DIR}/tests/dialogs/qt_app_env.cpp
    ${PROJECT_SOURCE_DIR}/tests/dialogs/connect_dialog_test.cpp
    ${PROJECT_SOURCE_DIR}/tests/dialogs/palette_editor_test.cpp
  LIBS kolvane_dialogs Qt6::Test)
