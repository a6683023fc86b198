zq_add_benchmark(pdf_player SOURCES ${CMAKE_CURRENT_LIST_DIR}/pdf_player.cpp LIBS zq_pdf)
