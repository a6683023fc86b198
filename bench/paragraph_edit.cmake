zq_add_benchmark(paragraph_edit SOURCES ${CMAKE_CURRENT_LIST_DIR}/paragraph_edit.cpp LIBS zq_model)
