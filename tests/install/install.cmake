# What `make install` and `make package` ship, checked as the desktop's own tools and
# Debian's check it, and the program's answer when there is no display.
# `ctest -L install` runs them.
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

# The build and the package that `make package` makes, in its own folder (the Makefile's
# build-release/, so that a package already made is checked as it is, or brought up to
# date): configured as an installed program, with Debian's flags. The parent make's jobs
# are not handed down.
set(RELEASE_DIR ${CMAKE_SOURCE_DIR}/build-release)
set(RELEASE_ARGS "")
if(CMAKE_CXX_COMPILER_LAUNCHER)
    set(RELEASE_ARGS "CMAKE_ARGS=-DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER}")
endif()
add_test(NAME release_package
    COMMAND env -u MAKEFLAGS -u MAKELEVEL -u MFLAGS
        make --no-print-directory -C ${CMAKE_SOURCE_DIR} package RELEASE=${RELEASE_DIR} ${RELEASE_ARGS})
set_tests_properties(release_package PROPERTIES FIXTURES_SETUP release TIMEOUT 3600)

add_test(NAME package_lintian
    COMMAND ${Python3_EXECUTABLE} ${INSTALL_TESTS_DIR}/check_package.py
        --deb ${RELEASE_DIR}/slide-puzzle_${PROJECT_VERSION}_*.deb --version ${PROJECT_VERSION})
add_test(NAME installed_tree
    COMMAND ${Python3_EXECUTABLE} ${INSTALL_TESTS_DIR}/check_install.py
        --build ${RELEASE_DIR} --app-id ${APP_ID} --version ${PROJECT_VERSION} --source ${CMAKE_SOURCE_DIR}
        --languages "${SLIDE_LANGUAGES}")
# It installs the release build, as the installed_* scenarios do (shares() in
# tests/e2e/installed.py): that folder keeps the list of what was installed.
set_tests_properties(installed_tree PROPERTIES RESOURCE_LOCK release-install)
# The package made again, from scratch in another folder beside the first, is the same
# file. (Beside it: the toolkit's generated code reaches the sources by a relative path,
# which a folder deeper down would lengthen.) The second is built while the first is,
# and compared once both are there.
add_test(NAME release_package_again
    COMMAND ${Python3_EXECUTABLE} ${INSTALL_TESTS_DIR}/check_reproducible.py --build-only
        --source ${CMAKE_SOURCE_DIR} --second ${RELEASE_DIR}-again)
set_tests_properties(release_package_again PROPERTIES
    FIXTURES_SETUP release_again LABELS install TIMEOUT 3600)
add_test(NAME package_reproducible
    COMMAND ${Python3_EXECUTABLE} ${INSTALL_TESTS_DIR}/check_reproducible.py --compare-only
        --first ${RELEASE_DIR} --second ${RELEASE_DIR}-again)
set_tests_properties(package_reproducible PROPERTIES LABELS install TIMEOUT 300
    FIXTURES_REQUIRED "release;release_again")
# The longest tests: started first (until ctest has timed a run of its own).
set_tests_properties(release_package release_package_again PROPERTIES COST 1000)
set_tests_properties(package_lintian installed_tree PROPERTIES FIXTURES_REQUIRED release)

add_test(NAME no_display
    COMMAND ${Python3_EXECUTABLE} ${INSTALL_TESTS_DIR}/check_no_display.py
        --exe $<TARGET_FILE:slide-puzzle> --source ${CMAKE_SOURCE_DIR})

set_tests_properties(desktop_entry_valid metainfo_valid man_page_warnings installed_tree no_display package_lintian
    PROPERTIES LABELS install TIMEOUT 300)
# The program's answers are checked in English, whatever the machine's language.
set_tests_properties(installed_tree no_display
    PROPERTIES ENVIRONMENT_MODIFICATION "LANGUAGE=unset:;LC_ALL=set:C.UTF-8")
set_tests_properties(release_package PROPERTIES LABELS install)

# The installed program played on an X server: its window, and its settings in the
# player's ~/.config whoever runs it, installed from the release build.
foreach(name installed_window installed_as_user installed_defaults)
    set_property(TEST e2e_${name} APPEND PROPERTY LABELS install)
    set_property(TEST e2e_${name} APPEND PROPERTY ENVIRONMENT SLIDE_INSTALL_FROM=${RELEASE_DIR})
    set_property(TEST e2e_${name} APPEND PROPERTY FIXTURES_REQUIRED release)
endforeach()
