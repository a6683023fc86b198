find_package(Qt6 REQUIRED COMPONENTS Widgets)
zq_add_benchmark(editor_load_save SOURCES ${CMAKE_CURRENT_LIST_DIR}/editor_load_save.cpp LIBS zq_editor)
target_link_libraries(editor_load_save PRIVATE Qt6::Widgets)
