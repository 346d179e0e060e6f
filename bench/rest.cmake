# The built program at rest on Xvfb against picocom in xterm: wake-ups and
# processor time (picocom and xterm come from scripts/setup.sh's bench list).
add_executable(bench_rest ${CMAKE_CURRENT_LIST_DIR}/rest_bench.cpp)
target_link_libraries(bench_rest PRIVATE kolvane_window)
target_include_directories(bench_rest PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
target_compile_definitions(bench_rest PRIVATE KOLVANE_EXE="$<TARGET_FILE:kolvane>")
add_dependencies(bench_rest kolvane)
