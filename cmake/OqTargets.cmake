# Common settings for every library and test target of the project.

set(OQ_WARNINGS -Wall -Wextra -Wpedantic)
if(OQ_WERROR)
    list(APPEND OQ_WARNINGS -Werror)
endif()

if(OQ_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

# Fuzzing (clang only): every library carries libFuzzer's coverage counters; the fuzz targets
# link libFuzzer's driver (fuzz/).
# The warnings stay g++'s (default and asan presets): clang's pedantic reading of the explicit
# instantiations through type aliases and its override-consistency check are left out here.
if(OQ_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link)
    list(APPEND OQ_WARNINGS -Wno-pedantic -Wno-inconsistent-missing-override)
endif()

# oq_add_library(NAME SOURCES ... DEPS ...): one static library per layer; the repository root
# is the include root, so headers are included as "layer/file.h".
function(oq_add_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_compile_options(${name} PRIVATE ${OQ_WARNINGS})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# oq_add_test_suite(NAME SOURCES ... DEPS ...): one GoogleTest binary per layer, registered
# with CTest test by test.
function(oq_add_test_suite name)
    if(NOT OQ_BUILD_TESTS)
        return()
    endif()
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE ${OQ_WARNINGS})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} oq_test_main GTest::gtest)
    # Cross-built suites are listed when CTest starts (under the emulator, with the wine server
    # already running), not after each link.
    if(CMAKE_CROSSCOMPILING)
        set(discovery_mode PRE_TEST)
    else()
        set(discovery_mode POST_BUILD)
    endif()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 DISCOVERY_MODE ${discovery_mode}
                         PROPERTIES TIMEOUT 120)
endfunction()
