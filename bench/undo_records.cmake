zq_add_benchmark(undo_records SOURCES ${CMAKE_CURRENT_LIST_DIR}/undo_records.cpp LIBS zq_model)
