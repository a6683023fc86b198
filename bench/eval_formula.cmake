zq_add_benchmark(eval_formula SOURCES ${CMAKE_CURRENT_LIST_DIR}/eval_formula.cpp LIBS zq_merge)
