# XModem through a paced line: the built program on Xvfb and lrzsz on the
# device's side, against lrzsz on both sides.
add_executable(bench_xmodem ${CMAKE_CURRENT_LIST_DIR}/xmodem_bench.cpp)
target_link_libraries(bench_xmodem PRIVATE kolvane_window Threads::Threads)
target_include_directories(bench_xmodem PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
target_compile_definitions(bench_xmodem PRIVATE KOLVANE_EXE="$<TARGET_FILE:kolvane>"
  KOLVANE_DEVICE_SIM="${PROJECT_SOURCE_DIR}/tests/transfer/xmodem_device_sim.sh")
add_dependencies(bench_xmodem kolvane)
