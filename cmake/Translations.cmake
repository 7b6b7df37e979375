# The program's translations: translations/slide-puzzle_<language>.ts, compiled by the
# toolkit's lrelease into .qm files that are embedded in the executable (see
# docs/architecture.md), as resources of type QM named by the language.
#
# `cmake --build build --target update_translations` runs lupdate over src/ to bring every
# .ts file up to date with the texts in the code; a translator then fills in what is new.
set(SLIDE_LANGUAGES de es fr ru)

find_program(SLIDE_LRELEASE lrelease HINTS ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS} /usr/lib/qt6/bin REQUIRED)
find_program(SLIDE_LUPDATE lupdate HINTS ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS} /usr/lib/qt6/bin REQUIRED)

# The layer's translation calls, as lupdate is to recognise them.
set(SLIDE_LUPDATE_ALIASES translate+=Translate,QT_TRANSLATE_NOOP+=TRANSLATE_NOOP)

file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/translations)
set(SLIDE_TRANSLATION_RESOURCES)
set(SLIDE_TS_FILES)
# "en" carries only the English plural forms ("1 move", "2 moves").
foreach(lang en ${SLIDE_LANGUAGES})
    set(ts ${CMAKE_SOURCE_DIR}/translations/slide-puzzle_${lang}.ts)
    set(qm ${CMAKE_BINARY_DIR}/translations/slide-puzzle_${lang}.qm)
    add_custom_command(OUTPUT ${qm}
        COMMAND ${SLIDE_LRELEASE} -silent ${ts} -qm ${qm}
        DEPENDS ${ts}
        COMMENT "Compiling the ${lang} translation"
        VERBATIM)
    list(APPEND SLIDE_TRANSLATION_RESOURCES ${qm} ${lang} QM)
    if(NOT lang STREQUAL en)
        list(APPEND SLIDE_TS_FILES ${ts})
    endif()
endforeach()

add_custom_target(update_translations
    COMMAND ${SLIDE_LUPDATE} -silent -locations none -no-obsolete
            -tr-function-alias ${SLIDE_LUPDATE_ALIASES} ${CMAKE_SOURCE_DIR}/src
            -ts ${SLIDE_TS_FILES}
    COMMAND ${SLIDE_LUPDATE} -silent -locations none -no-obsolete -pluralonly
            -tr-function-alias ${SLIDE_LUPDATE_ALIASES} ${CMAKE_SOURCE_DIR}/src
            -ts ${CMAKE_SOURCE_DIR}/translations/slide-puzzle_en.ts
    COMMENT "Updating translations/*.ts from the texts in src/"
    VERBATIM)
