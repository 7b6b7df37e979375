# Benchmarks, built only on demand (`make bench` builds and runs them): never part of
# the default build nor registered with ctest.
find_package(benchmark QUIET)
if(benchmark_FOUND)
    add_executable(micro_bench EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/micro_bench.cpp)
    target_link_libraries(micro_bench PRIVATE slidecore benchmark::benchmark)
endif()

# The probe that starts a program on an X display and measures it.
find_package(X11 QUIET COMPONENTS Xtst Xdamage)
if(X11_FOUND AND X11_Xtst_FOUND AND X11_Xdamage_FOUND)
    add_executable(bench_probe EXCLUDE_FROM_ALL
        ${CMAKE_SOURCE_DIR}/bench/probe.cpp
        ${CMAKE_SOURCE_DIR}/bench/probe_image.cpp
        ${CMAKE_SOURCE_DIR}/bench/probe_image.h)
    target_include_directories(bench_probe PRIVATE ${CMAKE_SOURCE_DIR}/bench)
    target_link_libraries(bench_probe PRIVATE X11::X11 X11::Xtst X11::Xdamage)
endif()
