zq_add_benchmark(pdf_content SOURCES ${CMAKE_CURRENT_LIST_DIR}/pdf_content.cpp LIBS zq_pdf)
