# Sustained receive through the serial link: pty master -> worker -> RxRing.
add_executable(bench_link ${CMAKE_CURRENT_LIST_DIR}/link_bench.cpp)
target_link_libraries(bench_link PRIVATE kolvane_serial benchmark::benchmark Threads::Threads)
target_include_directories(bench_link PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
