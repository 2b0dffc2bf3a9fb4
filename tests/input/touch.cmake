inarow_test(touch_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/touch_test.cpp LIBS inarow_touch inarow_simdev)
inarow_test(sim_touch_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/sim_touch_test.cpp LIBS inarow_touch inarow_simdev)
