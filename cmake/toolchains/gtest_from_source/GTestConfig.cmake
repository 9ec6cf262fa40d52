# GoogleTest for cross builds: compiles Debian's GoogleTest sources (package
# googletest, /usr/src/googletest) for the target and offers the same targets as
# the installed package, GTest::gtest and GTest::gtest_main.
set(ORVA_GTEST_SOURCE_DIR /usr/src/googletest/googletest CACHE PATH "GoogleTest sources")
if(NOT EXISTS ${ORVA_GTEST_SOURCE_DIR}/src/gtest-all.cc)
    set(GTest_FOUND FALSE)
    set(GTest_NOT_FOUND_MESSAGE "no GoogleTest sources in ${ORVA_GTEST_SOURCE_DIR} (package googletest)")
    return()
endif()
if(NOT TARGET orva_gtest)
    find_package(Threads REQUIRED)
    add_library(orva_gtest STATIC ${ORVA_GTEST_SOURCE_DIR}/src/gtest-all.cc)
    target_include_directories(orva_gtest SYSTEM PUBLIC ${ORVA_GTEST_SOURCE_DIR}/include)
    target_include_directories(orva_gtest PRIVATE ${ORVA_GTEST_SOURCE_DIR})
    # Not our code: its warnings under the project's -Wall -Wextra are not ours to fix.
    target_compile_options(orva_gtest PRIVATE -w)
    target_link_libraries(orva_gtest PUBLIC Threads::Threads)
    add_library(orva_gtest_main STATIC ${ORVA_GTEST_SOURCE_DIR}/src/gtest_main.cc)
    target_link_libraries(orva_gtest_main PUBLIC orva_gtest)
    add_library(GTest::gtest ALIAS orva_gtest)
    add_library(GTest::gtest_main ALIAS orva_gtest_main)
endif()
set(GTest_FOUND TRUE)
