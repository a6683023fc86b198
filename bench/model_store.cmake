zq_add_benchmark(model_store SOURCES ${CMAKE_CURRENT_LIST_DIR}/model_store.cpp LIBS zq_model)
