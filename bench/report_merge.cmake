zq_add_benchmark(report_merge SOURCES ${CMAKE_CURRENT_LIST_DIR}/report_merge.cpp LIBS zq_merge)
