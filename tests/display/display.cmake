inarow_test(draw_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/draw_test.cpp LIBS inarow_draw inarow_memory_page)
if(TARGET inarow_simdev)
  inarow_test(framebuffer_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/framebuffer_test.cpp
    LIBS inarow_framebuffer inarow_draw inarow_config inarow_simdev)
endif()
