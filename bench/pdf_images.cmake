zq_add_benchmark(pdf_images SOURCES ${CMAKE_CURRENT_LIST_DIR}/pdf_images.cpp LIBS zq_pdf)
