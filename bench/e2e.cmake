# End to end: pty master -> serial worker -> receive ring -> the real main
# window's tick and pump -> the painted screen.
add_executable(bench_e2e ${CMAKE_CURRENT_LIST_DIR}/e2e_bench.cpp)
target_link_libraries(bench_e2e PRIVATE kolvane_window benchmark::benchmark Threads::Threads)
target_include_directories(bench_e2e PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
