zq_add_benchmark(page_layout SOURCES ${CMAKE_CURRENT_LIST_DIR}/page_layout.cpp LIBS zq_engine)
