# The program's translations: translations/slide-puzzle_<language>.ts, compiled by the
# toolkit's lrelease into .qm files that are embedded in the executable (see
# docs/architecture.md), as resources of type QM named by the language.
#
# `cmake --build build --target update_translations` runs lupdate over src/ to bring every
# .ts file up to date with the texts in the code (a new language's file is made there);
# a translator then fills in what is new.

# The languages the program speaks besides English: the one list of them. The tests read
# it from the build (SLIDE_LANGUAGES in the generated Languages.h), po/LINGUAS is checked
# against it, and each needs translations/slide-puzzle_<language>.ts and po/<language>.po.
set(SLIDE_LANGUAGES de es fr it ja nl pl pt_BR ru uk zh_CN)

find_package(Qt6 REQUIRED COMPONENTS LinguistTools)

# The layer's translation calls, as lupdate is to recognise them; source locations
# relative to the previous message, so that a line added above moves one number only.
set(SLIDE_LUPDATE_OPTIONS -silent -locations relative -no-obsolete
    -tr-function-alias translate+=Translate,QT_TRANSLATE_NOOP+=TRANSLATE_NOOP)
file(GLOB_RECURSE SLIDE_TRANSLATED_SOURCES CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/src/*.cpp ${CMAKE_SOURCE_DIR}/src/*.h)

set(SLIDE_TS_FILES)
foreach(lang ${SLIDE_LANGUAGES})
    list(APPEND SLIDE_TS_FILES ${CMAKE_SOURCE_DIR}/translations/slide-puzzle_${lang}.ts)
endforeach()
# "en" carries only the English plural forms ("1 move", "2 moves").
set(SLIDE_ENGLISH_TS ${CMAKE_SOURCE_DIR}/translations/slide-puzzle_en.ts)

# lupdate through the toolkit's own functions: both hang on the global update_translations.
# Neither needs a real target, as the include folders are given.
qt_add_lupdate(slide_translations
    TS_FILES ${SLIDE_TS_FILES}
    SOURCES ${SLIDE_TRANSLATED_SOURCES}
    INCLUDE_DIRECTORIES ${CMAKE_SOURCE_DIR}/src
    OPTIONS ${SLIDE_LUPDATE_OPTIONS})
qt_add_lupdate(slide_english_plurals
    TS_FILES ${SLIDE_ENGLISH_TS}
    SOURCES ${SLIDE_TRANSLATED_SOURCES}
    INCLUDE_DIRECTORIES ${CMAKE_SOURCE_DIR}/src
    OPTIONS ${SLIDE_LUPDATE_OPTIONS} -pluralonly)

# lrelease as well; the .qm files are embedded as resources rather than put in a Qt
# resource file (qt_add_translations would do that), so the target only drives the
# commands and nothing depends on it but the embedding.
set_source_files_properties(${SLIDE_TS_FILES} ${SLIDE_ENGLISH_TS}
    PROPERTIES OUTPUT_LOCATION ${CMAKE_BINARY_DIR}/translations)
add_custom_target(slide_translations)
qt_add_lrelease(slide_translations
    TS_FILES ${SLIDE_ENGLISH_TS} ${SLIDE_TS_FILES}
    OPTIONS -silent
    NO_TARGET_DEPENDENCY
    QM_FILES_OUTPUT_VARIABLE SLIDE_QM_FILES)

set(SLIDE_TRANSLATION_RESOURCES)
foreach(lang en ${SLIDE_LANGUAGES})
    list(APPEND SLIDE_TRANSLATION_RESOURCES
        ${CMAKE_BINARY_DIR}/translations/slide-puzzle_${lang}.qm ${lang} QM)
endforeach()

# The list for the tests, written where they include it.
list(JOIN SLIDE_LANGUAGES "\", \"" SLIDE_LANGUAGES_QUOTED)
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/Languages.h CONTENT
"#pragma once
// Generated from SLIDE_LANGUAGES in cmake/Translations.cmake.
#define SLIDE_LANGUAGES \"${SLIDE_LANGUAGES_QUOTED}\"
")

# The desktop entry's and the metainfo's texts for their translators: po/slide-puzzle.pot,
# extracted by xgettext from packaging/*.in; `cmake --build build --target update_po`
# remakes it and brings every po/<language>.po up to date with it (msgmerge), and the
# po_current test fails while one lags behind.
find_program(SLIDE_XGETTEXT xgettext REQUIRED)
find_program(SLIDE_MSGMERGE msgmerge REQUIRED)
set(SLIDE_POT ${CMAKE_SOURCE_DIR}/po/slide-puzzle.pot)
add_custom_target(update_po
    COMMAND ${CMAKE_COMMAND} -DSRC=${CMAKE_SOURCE_DIR} -DPOT=${SLIDE_POT}
            -DXGETTEXT=${SLIDE_XGETTEXT} -DMSGMERGE=${SLIDE_MSGMERGE} -DMODE=update
            -P ${CMAKE_SOURCE_DIR}/cmake/UpdatePo.cmake
    COMMENT "Updating po/slide-puzzle.pot and po/*.po from packaging/*.in"
    VERBATIM)
