# End-to-end scenarios: the real program on a private X server (Xvfb + a window
# manager, openbox unless the scenario names another),
# played through real input. Each scenario is its own test; `ctest -L e2e` runs them.
# Each starts an X server of its own on a display it is given (-displayfd), so they run
# side by side; what a scenario cannot share with another (shares(...) in its module)
# is a resource lock.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(E2E_DIR ${CMAKE_CURRENT_LIST_DIR})

# The scenario modules are the one list of scenarios: run_e2e.py names them, and a
# change to any module (or a new one) makes the next build list them again.
file(GLOB E2E_MODULES CONFIGURE_DEPENDS ${E2E_DIR}/*.py)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${E2E_MODULES})

# The names run_e2e.py lists with the given option, one a line, as a CMake list.
function(e2e_list option out)
    execute_process(
        COMMAND ${Python3_EXECUTABLE} ${E2E_DIR}/run_e2e.py ${option}
        OUTPUT_VARIABLE names
        ERROR_VARIABLE error
        RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "run_e2e.py ${option} failed (${result}):\n${error}")
    endif()
    string(STRIP "${names}" names)
    string(REPLACE "\n" ";" names "${names}")
    set(${out} ${names} PARENT_SCOPE)
endfunction()

function(e2e_test test name)
    add_test(NAME ${test}
        COMMAND ${Python3_EXECUTABLE} ${E2E_DIR}/run_e2e.py
            --exe $<TARGET_FILE:slide-puzzle>
            --out ${CMAKE_BINARY_DIR}/e2e-output/${name}
            ${name})
    set_tests_properties(${test} PROPERTIES TIMEOUT 300 ${ARGN})
endfunction()

# Each name is a scenario, or one run again under another window manager
# (<scenario>_<window manager>, so that nothing rests on openbox's habits).
e2e_list(--list E2E_SCENARIOS)
foreach(name ${E2E_SCENARIOS})
    # The application id names the program to the desktop and to screen readers.
    e2e_test(e2e_${name} ${name} LABELS e2e ENVIRONMENT SLIDE_APP_ID=${APP_ID})
endforeach()

# What a run cannot share, RUN=THING,THING one a line.
e2e_list(--list-shared E2E_SHARED)
foreach(line ${E2E_SHARED})
    string(REPLACE "=" ";" parts "${line}")
    list(GET parts 0 name)
    list(GET parts 1 things)
    string(REPLACE "," ";" things "${things}")
    if(TEST e2e_${name})
        # Those that share a thing run one after another: started first, their chain
        # does not hold up the end of the suite (until ctest has timed a run of its own).
        set_property(TEST e2e_${name} APPEND PROPERTY RESOURCE_LOCK ${things})
        set_property(TEST e2e_${name} PROPERTY COST 100)
    endif()
endforeach()

# Whole sessions of the sanitized program; LeakSanitizer must find nothing (rough.py).
if(SLIDE_SANITIZE)
    e2e_list(--list-sanitized E2E_SANITIZED)
    foreach(name ${E2E_SANITIZED})
        e2e_test(${name} ${name} LABELS leaks)
    endforeach()
endif()
