find_package(Qt6 REQUIRED COMPONENTS Widgets Gui)
zq_add_benchmark(merge_letter SOURCES ${CMAKE_CURRENT_LIST_DIR}/merge_letter.cpp LIBS zq_merge zq_pdf)
target_link_libraries(merge_letter PRIVATE Qt6::Widgets Qt6::Gui)
