find_package(Qt6 REQUIRED COMPONENTS Widgets)
zq_add_benchmark(data_container SOURCES ${CMAKE_CURRENT_LIST_DIR}/data_container.cpp LIBS zq_editor)
target_link_libraries(data_container PRIVATE Qt6::Widgets)
