# Repaints per second and the last bytes' delay while a stream comes in,
# the built program on Xvfb against picocom in xterm, watched on their X
# servers through the DAMAGE extension (libxdamage-dev, scripts/setup.sh's
# bench list).
add_executable(bench_repaint ${CMAKE_CURRENT_LIST_DIR}/repaint_bench.cpp)
target_link_libraries(bench_repaint PRIVATE kolvane_window X11::Xdamage Threads::Threads)
target_include_directories(bench_repaint PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
target_compile_definitions(bench_repaint PRIVATE KOLVANE_EXE="$<TARGET_FILE:kolvane>")
add_dependencies(bench_repaint kolvane)
