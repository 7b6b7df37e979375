# embed_resources(<output.cpp> <file> <NAME> <TYPE> ...)
# Writes a C++ source holding each file's bytes in a read-only array and a table
# naming them, so the program reads its resources in place, never copied.
function(embed_resources OUT)
    set(args ${ARGN})
    set(files)
    list(LENGTH args n)
    math(EXPR last "${n} - 1")
    foreach(i RANGE 0 ${last} 3)
        list(GET args ${i} f)
        list(APPEND files ${CMAKE_SOURCE_DIR}/${f})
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
