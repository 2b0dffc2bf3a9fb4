inarow_test(image_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/image_test.cpp LIBS inarow_image inarow_picture_walk inarow_memory_page)
