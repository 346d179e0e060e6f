# The built program on Xvfb against picocom in xterm, each fed by a
# pseudo-terminal (picocom and xterm come from scripts/setup.sh's bench list).
add_executable(bench_side_by_side ${CMAKE_CURRENT_LIST_DIR}/side_by_side_bench.cpp)
target_link_libraries(bench_side_by_side PRIVATE kolvane_window benchmark::benchmark)
target_include_directories(bench_side_by_side PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
target_compile_definitions(bench_side_by_side PRIVATE KOLVANE_EXE="$<TARGET_FILE:kolvane>")
add_dependencies(bench_side_by_side kolvane)
