zq_add_benchmark(paragraph_positions SOURCES ${CMAKE_CURRENT_LIST_DIR}/paragraph_positions.cpp LIBS zq_model)
