# Every target links glintpage_options, so warnings and Qt's safety defines
# apply uniformly instead of being repeated per folder.
# This repository's own builds treat warnings as errors, so that the run and
# the test commands share one configuration; a packager may turn it off.
option(GLINTPAGE_WERROR "Treat compiler warnings as errors" ON)
set(GLINTPAGE_SANITIZE "" CACHE STRING "Sanitizers to build with, for example address,undefined")
option(GLINTPAGE_FUZZ "Build the libFuzzer targets under fuzz/ (clang only)" OFF)

add_library(glintpage_options INTERFACE)
target_compile_features(glintpage_options INTERFACE cxx_std_17)
target_compile_options(glintpage_options INTERFACE
    -Wall -Wextra -Wpedantic -Wold-style-cast -Wnon-virtual-dtor -Wshadow -Wconversion
    -Woverloaded-virtual -Wcast-qual
    $<$<BOOL:${GLINTPAGE_WERROR}>:-Werror>)
target_compile_definitions(glintpage_options INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CAST_TO_ASCII
    QT_NO_CAST_FROM_BYTEARRAY
    QT_NO_CONTEXTLESS_CONNECT
    QT_NO_KEYWORDS
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_USE_QSTRINGBUILDER)
target_include_directories(glintpage_options INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
# gold links the tests' many executables in a quarter of the time the
# default linker takes.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=gold GLINTPAGE_HAVE_GOLD)
if(GLINTPAGE_HAVE_GOLD)
    target_link_options(glintpage_options INTERFACE -fuse-ld=gold)
endif()
if(GLINTPAGE_SANITIZE)
    target_compile_options(glintpage_options INTERFACE
        -fsanitize=${GLINTPAGE_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    target_link_options(glintpage_options INTERFACE -fsanitize=${GLINTPAGE_SANITIZE})
endif()
if(GLINTPAGE_FUZZ)
    target_compile_options(glintpage_options INTERFACE -fsanitize=fuzzer-no-link)
endif()
