# How soon the built program on Xvfb answers a device's request and sends a
# key, against picocom in xterm.
add_executable(bench_latency ${CMAKE_CURRENT_LIST_DIR}/latency_bench.cpp)
target_link_libraries(bench_latency PRIVATE kolvane_window)
target_include_directories(bench_latency PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
target_compile_definitions(bench_latency PRIVATE KOLVANE_EXE="$<TARGET_FILE:kolvane>")
add_dependencies(bench_latency kolvane)
