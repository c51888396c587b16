# tembrix_link_lazily(target LIBRARIES file...): the program opens each of these shared
# libraries on the first call into it instead of at start. Every function a library exports
# gets a stub in the program that binds it then (lazylink/LazyLink.c), so the linker, with
# --as-needed, records no dependency on the library. On other processors the program links
# them as usual.
set(TEMBRIX_LAZYLINK_DIR ${CMAKE_CURRENT_LIST_DIR}/lazylink)

function(tembrix_link_lazily target)
    cmake_parse_arguments(L "" "" "LIBRARIES" ${ARGN})
    if(NOT CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
        return()
    endif()
    set(sources ${TEMBRIX_LAZYLINK_DIR}/LazyLink.c)
    foreach(file ${L_LIBRARIES})
        get_filename_component(real ${file} REALPATH)
        execute_process(COMMAND readelf -d ${real} OUTPUT_VARIABLE dynamic RESULT_VARIABLE rc)
        if(NOT rc EQUAL 0 OR NOT dynamic MATCHES "Library soname: \\[([^]]+)\\]")
            message(FATAL_ERROR "lazy link: ${file} is no shared library")
        endif()
        set(soname ${CMAKE_MATCH_1})
        string(MAKE_C_IDENTIFIER ${soname} id)
        if(DEFINED done_${id})
            continue()
        endif()
        set(done_${id} 1)
        execute_process(COMMAND readelf --dyn-syms -W ${real} OUTPUT_VARIABLE table)
        # "Num: Value Size Type Bind Vis Ndx Name": the functions the library defines. A weak one
        # may be an inline function the program defines too: it stays the program's.
        string(REGEX MATCHALL "[0-9]+: [0-9a-f]+ +[0-9]+ (FUNC|IFUNC) +GLOBAL +DEFAULT +[0-9]+ [^\n@]+"
               rows "${table}")
        set(names "")
        set(stubs "")
        set(index 0)
        foreach(row ${rows})
            string(REGEX REPLACE ".* " "" name "${row}")
            # A name two of the libraries export goes to the first, as the loader would take it.
            if(DEFINED taken_${name})
                continue()
            endif()
            set(taken_${name} 1)
            string(APPEND names "    \"${name}\",\n")
            string(APPEND stubs "        TEMBRIX_LAZY_STUB(${name}, ${id}, ${index})\n")
            math(EXPR index "${index} + 1")
        endforeach()
        set(out ${CMAKE_CURRENT_BINARY_DIR}/lazylink/${id}.c)
        file(CONFIGURE OUTPUT ${out} CONTENT [[
// Stubs that bind @soname@ on the first call (generated).
#include "LazyLink.h"

static const char* const names[] = {
@names@};
void* @id@_slots[@index@] TEMBRIX_LAZY_HIDDEN;
struct LazyLibrary @id@ TEMBRIX_LAZY_HIDDEN = {"@soname@", names, @id@_slots, 0};

__asm__(".pushsection .text\n"
@stubs@        ".popsection\n");
]] @ONLY)
        list(APPEND sources ${out})
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${real})
    endforeach()
    target_sources(${target} PRIVATE ${sources})
    target_include_directories(${target} PRIVATE ${TEMBRIX_LAZYLINK_DIR})
    target_link_libraries(${target} PRIVATE ${CMAKE_DL_LIBS})
    target_link_options(${target} PRIVATE -Wl,--as-needed)
endfunction()
