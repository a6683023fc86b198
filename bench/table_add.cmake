find_package(Qt6 REQUIRED COMPONENTS Widgets)
zq_add_benchmark(table_add SOURCES ${CMAKE_CURRENT_LIST_DIR}/table_add.cpp LIBS zq_editor)
target_link_libraries(table_add PRIVATE Qt6::Widgets)
