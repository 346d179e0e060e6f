# The whole receive road into the pixels, against libvterm's parser as a
# yardstick (linked into this benchmark only).
find_package(PkgConfig REQUIRED)
pkg_check_modules(VTERM REQUIRED IMPORTED_TARGET vterm)
add_executable(bench_engine ${CMAKE_CURRENT_LIST_DIR}/engine_bench.cpp)
target_link_libraries(bench_engine PRIVATE kolvane_terminal benchmark::benchmark PkgConfig::VTERM)
