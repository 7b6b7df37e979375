# What `make install` and `make package` ship, checked as the desktop's own tools check
# it, and the program's answer when there is no display. `ctest -L install` runs them.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(INSTALL_TESTS_DIR ${CMAKE_CURRENT_LIST_DIR})

# The desktop entry and the metainfo as installed (configured into build/packaging).
add_test(NAME desktop_entry_valid
    COMMAND desktop-file-validate ${PACKAGING_OUT}/${APP_ID}.desktop)
add_test(NAME metainfo_valid
    COMMAND appstreamcli validate --no-net ${PACKAGING_OUT}/${APP_ID}.metainfo.xml)
add_test(NAME man_page_warnings
    COMMAND groff -man -ww -z ${PACKAGING_OUT}/slide-puzzle.6)
# Any output at all is a complaint.
set_tests_properties(desktop_entry_valid man_page_warnings PROPERTIES FAIL_REGULAR_EXPRESSION ".")

add_test(NAME installed_tree
    COMMAND ${Python3_EXECUTABLE} ${INSTALL_TESTS_DIR}/check_install.py
        --build ${CMAKE_BINARY_DIR} --app-id ${APP_ID})
add_test(NAME no_display
    COMMAND ${Python3_EXECUTABLE} ${INSTALL_TESTS_DIR}/check_no_display.py
        --exe $<TARGET_FILE:slide-puzzle> --source ${CMAKE_SOURCE_DIR})

set_tests_properties(desktop_entry_valid metainfo_valid man_page_warnings installed_tree no_display
    PROPERTIES LABELS install TIMEOUT 120)
