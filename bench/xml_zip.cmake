zq_add_benchmark(xml_zip SOURCES ${CMAKE_CURRENT_LIST_DIR}/xml_zip.cpp LIBS zq_formats)
