find_package(Qt6 REQUIRED COMPONENTS Widgets)
zq_add_benchmark(editor_hover SOURCES ${CMAKE_CURRENT_LIST_DIR}/editor_hover.cpp LIBS zq_editor)
target_link_libraries(editor_hover PRIVATE Qt6::Widgets)
