# The desktop entry's and the metainfo's translations, in script mode:
#   -DMODE=update  extract po/slide-puzzle.pot from packaging/*.in with xgettext and merge
#                  it into every po/<language>.po of po/LINGUAS (msgmerge);
#   -DMODE=check   fail when the committed template or a .po lags behind packaging/*.in
#                  (a text new, changed or gone), a text has no translation or a fuzzy
#                  one, or po/LINGUAS is not the list LANGUAGES of the build.
# Other variables: SRC (source tree), POT, XGETTEXT, MSGMERGE; MSGCMP and OUT (a scratch
# folder) and LANGUAGES for the check.
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" LANGUAGES "${LANGUAGES}")
set(inputs packaging/app.desktop.in packaging/app.metainfo.xml.in)
# The desktop entry's keys by name, the metainfo's texts by the ITS rules gettext ships.
function(extract out)
    execute_process(
        COMMAND ${XGETTEXT} --from-code=UTF-8 --package-name=slide-puzzle
                "--copyright-holder=The Slide Puzzle developers" --add-comments
                --sort-by-file -o ${out} ${inputs}
        WORKING_DIRECTORY ${SRC}
        RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "xgettext failed on ${inputs}")
    endif()
endfunction()

file(STRINGS ${SRC}/po/LINGUAS linguas REGEX "^[^#]")
string(REGEX REPLACE "[ \t]+" ";" linguas "${linguas}")

if(MODE STREQUAL "update")
    extract(${POT})
    foreach(lang ${linguas})
        execute_process(
            COMMAND ${MSGMERGE} --quiet --update --backup=none --no-wrap
                    ${SRC}/po/${lang}.po ${POT}
            RESULT_VARIABLE status)
        if(NOT status EQUAL 0)
            message(FATAL_ERROR "msgmerge failed on po/${lang}.po")
        endif()
    endforeach()
    return()
endif()

file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
set(failed "")
extract(${OUT}/fresh.pot)
# The template as it is committed, less the time it was made and the line numbers of
# its texts (they follow every edit of packaging/*.in; update_po refreshes them).
function(template pot out)
    file(READ ${pot} text)
    string(REGEX REPLACE "\"POT-Creation-Date: [^\"]*\"\n" "" text "${text}")
    string(REGEX REPLACE "#: [^\n]*\n" "" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()
template(${POT} committed)
template(${OUT}/fresh.pot fresh)
if(NOT committed STREQUAL fresh)
    string(APPEND failed "po/slide-puzzle.pot is behind packaging/*.in: build the update_po target\n")
endif()

list(SORT linguas)
set(wanted ${LANGUAGES})
list(SORT wanted)
if(NOT linguas STREQUAL wanted)
    string(APPEND failed "po/LINGUAS lists \"${linguas}\", the build's languages are \"${wanted}\"\n")
endif()

foreach(lang ${wanted})
    set(po ${SRC}/po/${lang}.po)
    if(NOT EXISTS ${po})
        string(APPEND failed "po/${lang}.po is missing: copy po/slide-puzzle.pot to it and translate it\n")
        continue()
    endif()
    # Every text of the template has a translation that is not fuzzy ...
    execute_process(COMMAND ${MSGCMP} ${po} ${OUT}/fresh.pot
        RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE said)
    if(NOT status EQUAL 0)
        string(APPEND failed "po/${lang}.po lacks translations of texts in packaging/*.in "
                             "(build the update_po target and translate what is new):\n${said}\n")
    endif()
    # ... and it has none the template no longer has.
    execute_process(COMMAND ${MSGCMP} --use-untranslated ${OUT}/fresh.pot ${po}
        RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE said)
    if(NOT status EQUAL 0)
        string(APPEND failed "po/${lang}.po has texts packaging/*.in no longer has "
                             "(build the update_po target):\n${said}\n")
    endif()
endforeach()
if(failed)
    message(FATAL_ERROR "${failed}")
endif()
