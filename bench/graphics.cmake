add_executable(bench_graphics ${CMAKE_CURRENT_SOURCE_DIR}/graphics_bench.cpp)
target_link_libraries(bench_graphics PRIVATE kolvane_terminal benchmark::benchmark)
