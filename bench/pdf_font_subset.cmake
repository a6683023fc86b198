zq_add_benchmark(pdf_font_subset SOURCES ${CMAKE_CURRENT_LIST_DIR}/pdf_font_subset.cpp LIBS zq_pdf)
