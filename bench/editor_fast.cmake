find_package(Qt6 REQUIRED COMPONENTS Widgets)
zq_add_benchmark(editor_fast SOURCES ${CMAKE_CURRENT_LIST_DIR}/editor_fast.cpp LIBS zq_editor)
target_link_libraries(editor_fast PRIVATE Qt6::Widgets)
