# embed_resources(<output.cpp> <file> <NAME> <TYPE> ...)
# A file given by a relative path is in the source tree, an absolute one is made by the build.
# Writes a C++ source holding each file's bytes in a read-only array and a table
# naming them, so the program reads its resources in place, never copied.
function(embed_resources OUT)
    set(args ${ARGN})
    set(files)
    list(LENGTH args n)
    math(EXPR last "${n} - 1")
    foreach(i RANGE 0 ${last} 3)
        list(GET args ${i} f)
        if(IS_ABSOLUTE ${f}) # made by the build
            list(APPEND files ${f})
        else()
            list(APPEND files ${CMAKE_SOURCE_DIR}/${f})
        endif()
    endforeach()
    # A list would be split into separate shell words; pass it joined by "|".
    string(REPLACE ";" "|" packed "${args}")
    add_custom_command(OUTPUT ${OUT}
        COMMAND ${CMAKE_COMMAND} -DOUT=${OUT} -DARGS=${packed} -DSRC=${CMAKE_SOURCE_DIR}
                -P ${CMAKE_SOURCE_DIR}/cmake/EmbedResourcesScript.cmake
        DEPENDS ${files} ${CMAKE_SOURCE_DIR}/cmake/EmbedResourcesScript.cmake
        COMMENT "Embedding resources"
        VERBATIM)
endfunction()
