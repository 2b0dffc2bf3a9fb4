# The fast drawing against the per-pixel form it must match byte for byte.
inarow_test(draw_diff_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/draw_diff_test.cpp LIBS inarow_draw inarow_picture_walk inarow_memory_page)
inarow_test(image_diff_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/image_diff_test.cpp
  LIBS inarow_picture_walk inarow_memory_page)
