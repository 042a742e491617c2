# Every target links glintpage_options, so warnings and Qt's string-safety
# defines apply uniformly instead of being repeated per folder.
add_library(glintpage_options INTERFACE)
target_compile_features(glintpage_options INTERFACE cxx_std_17)
target_compile_options(glintpage_options INTERFACE
    -Wall -Wextra -Wold-style-cast -Wnon-virtual-dtor)
target_compile_definitions(glintpage_options INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CAST_TO_ASCII
    QT_NO_CONTEXTLESS_CONNECT
    QT_USE_QSTRINGBUILDER)
target_include_directories(glintpage_options INTERFACE ${PROJECT_SOURCE_DIR})
