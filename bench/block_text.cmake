zq_add_benchmark(block_text SOURCES ${CMAKE_CURRENT_LIST_DIR}/block_text.cpp LIBS zq_model)
