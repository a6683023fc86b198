zq_add_benchmark(quick_break SOURCES ${CMAKE_CURRENT_LIST_DIR}/quick_break.cpp LIBS zq_engine)
