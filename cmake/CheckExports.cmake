# cmake -DLIBRARY=<file> -DTOOL=<nm or objdump> -DFORMAT=<elf|pe> -DEXPECTED=<names> -P ...
# Fails unless the library's export table holds exactly the expected names.
#   elf: every defined dynamic symbol (nm -D --defined-only);
#   pe:  the names of the export table (objdump -p).

if(FORMAT STREQUAL "elf")
    set(arguments -D --defined-only --format=posix)
elseif(FORMAT STREQUAL "pe")
    set(arguments -p)
else()
    message(FATAL_ERROR "FORMAT must be elf or pe, not '${FORMAT}'")
endif()

execute_process(COMMAND ${TOOL} ${arguments} ${LIBRARY}
                OUTPUT_VARIABLE output RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${TOOL} ${arguments} ${LIBRARY} failed: ${result}")
endif()
string(REPLACE "\n" ";" lines "${output}")

set(exported)
set(in_table OFF)
foreach(line IN LISTS lines)
    if(FORMAT STREQUAL "elf")
        # "name type value size"
        if(line MATCHES "^([^ ]+) [A-Za-z] ")
            list(APPEND exported "${CMAKE_MATCH_1}")
        endif()
    else()
        if(line MATCHES "^\\[Ordinal/Name Pointer\\] Table")
            set(in_table ON)
        elseif(in_table AND line MATCHES "^[ \t]*\\[ *[0-9]+\\] (.+)$")
            list(APPEND exported "${CMAKE_MATCH_1}")
        elseif(in_table AND line MATCHES "^[ \t]*$")
            set(in_table OFF)
        endif()
    endif()
endforeach()

list(SORT exported)
set(expected ${EXPECTED})
list(SORT expected)
if(NOT exported STREQUAL expected)
    message(FATAL_ERROR "exports of ${LIBRARY}:\n  ${exported}\nexpected exactly:\n  ${expected}")
endif()
message(STATUS "exports of ${LIBRARY}: ${exported}")
