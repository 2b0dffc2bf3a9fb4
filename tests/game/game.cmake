inarow_test(layout_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/layout_test.cpp LIBS inarow_game)
inarow_test(startup_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/startup_test.cpp LIBS inarow_game inarow_process inarow_simdev)
