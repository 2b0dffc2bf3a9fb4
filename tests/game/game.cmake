inarow_test(layout_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/layout_test.cpp LIBS inarow_game)
inarow_test(main_loop_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/main_loop_test.cpp LIBS inarow_game)
inarow_test(startup_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/startup_test.cpp LIBS inarow_game inarow_process)
# Whole redraws of the screen, fast forms against the per-pixel forms, on the pages of the
# display's differential tests.
inarow_test(redraw_diff_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/redraw_diff_test.cpp LIBS inarow_game inarow_memory_page)
target_include_directories(redraw_diff_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../display)
