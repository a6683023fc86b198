zq_add_benchmark(pdf_document SOURCES ${CMAKE_CURRENT_LIST_DIR}/pdf_document.cpp LIBS zq_pdf)
