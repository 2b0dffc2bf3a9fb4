# The end-to-end tests: the game and the desktop simulator as a user meets them. Each runs the
# simulator executable, which starts the game; the window's tests drive it under Xvfb.
if(TARGET inarow-sim)
  find_package(X11 REQUIRED)
  foreach(test game_e2e_test sim_cli_test sim_headless_test sim_window_test)
    inarow_test(${test}
      SOURCES ${CMAKE_CURRENT_LIST_DIR}/${test}.cpp ${CMAKE_CURRENT_LIST_DIR}/sim_process.cpp
      LIBS inarow_sim_parts)
    target_compile_definitions(${test} PRIVATE INAROW_SIM_EXECUTABLE="$<TARGET_FILE:inarow-sim>"
      INAROW_GAME_EXECUTABLE="$<TARGET_FILE:inarow>")
    add_dependencies(${test} inarow-sim inarow)
  endforeach()
  # To close the window the way a window manager does.
  target_link_libraries(sim_window_test PRIVATE X11::X11)
endif()
