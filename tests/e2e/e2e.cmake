# End-to-end scenarios: the real program on a private X server (Xvfb + a window
# manager, openbox unless the scenario names another),
# played through real input. Each scenario is its own test; `ctest -L e2e` runs them.
# They start their own X servers and share the two cores, so they run one at a time.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(E2E_SCENARIOS
    first_start
    playing
    winning
    sizes
    sound
    placement
    maximised_close
    refused_writes
    garbage_settings)
# Hostile settings files and writes that fail part-way (hostile.py).
list(APPEND E2E_SCENARIOS hostile_settings hostile_bounds full_disk linked_settings readonly_settings)
# The frame and its place under several window managers (frame.py).
list(APPEND E2E_SCENARIOS player_maximise_xfwm4 player_maximise_icewm openbox_frame
    far_bounds_maximised command_line fullscreen_close)
# Wayland sessions under weston (wayland.py).
list(APPEND E2E_SCENARIOS wayland_prefers_x wayland_alone)
# Rough play at full speed (rough.py).
list(APPEND E2E_SCENARIOS rough_clicks rough_sizes)
# Two copies at once, signals, a folder name that is no valid text (settings_file.py).
list(APPEND E2E_SCENARIOS two_copies signal_close non_utf8_folder)
# The program installed under /usr in a scratch DESTDIR, played by root and by an
# ordinary user (installed.py).
list(APPEND E2E_SCENARIOS installed_window installed_as_user)
# Without the mouse: the arrow keys, and a screen reader over AT-SPI (access.py).
list(APPEND E2E_SCENARIOS arrow_keys screen_reader)

foreach(scenario ${E2E_SCENARIOS})
    add_test(NAME e2e_${scenario}
        COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/run_e2e.py
            --exe $<TARGET_FILE:slide-puzzle>
            --out ${CMAKE_BINARY_DIR}/e2e-output/${scenario}
            ${scenario})
    # The application id names the program to the desktop and to screen readers.
    set_tests_properties(e2e_${scenario} PROPERTIES
        LABELS e2e
        TIMEOUT 300
        RUN_SERIAL TRUE
        ENVIRONMENT SLIDE_APP_ID=${APP_ID})
endforeach()

# The window's place and state again under other window managers, so that nothing rests
# on openbox's habits.
foreach(wm xfwm4 icewm)
    foreach(scenario placement maximised_close far_bounds_maximised fullscreen_close)
        add_test(NAME e2e_${scenario}_${wm}
            COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/run_e2e.py
                --exe $<TARGET_FILE:slide-puzzle>
                --out ${CMAKE_BINARY_DIR}/e2e-output/${scenario}_${wm}
                --wm ${wm} ${scenario})
        set_tests_properties(e2e_${scenario}_${wm} PROPERTIES
            LABELS e2e
            TIMEOUT 300
            RUN_SERIAL TRUE)
    endforeach()
endforeach()

# A whole session of the sanitized program; LeakSanitizer must find nothing (rough.py).
if(SLIDE_SANITIZE)
    add_test(NAME leaks
        COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/run_e2e.py
            --exe $<TARGET_FILE:slide-puzzle> --out ${CMAKE_BINARY_DIR}/e2e-output/leaks leaks)
    set_tests_properties(leaks PROPERTIES LABELS leaks TIMEOUT 300 RUN_SERIAL TRUE)
endif()
