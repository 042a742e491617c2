# Builds the generator on the host and turns the identity values of the
# top-level CMakeLists.txt into a source file that the executable links.
add_executable(mkversionblock ${CMAKE_CURRENT_LIST_DIR}/versionblock/mkversionblock.cpp)
target_compile_features(mkversionblock PRIVATE cxx_std_17)
target_compile_options(mkversionblock PRIVATE -Wall -Wextra)

set(GLINTPAGE_VERSION_BLOCK_SOURCE ${PROJECT_BINARY_DIR}/generated/versionblock.cpp)
set(_glintpage_version ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.${PROJECT_VERSION_TWEAK})
add_custom_command(
    OUTPUT ${GLINTPAGE_VERSION_BLOCK_SOURCE}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/generated
    COMMAND mkversionblock ${GLINTPAGE_VERSION_BLOCK_SOURCE} ${GLINTPAGE_VERSION_SECTION}
            ${_glintpage_version} ${_glintpage_version}
            ${GLINTPAGE_VERSION_LANGUAGE} ${GLINTPAGE_VERSION_CODEPAGE}
            "CompanyName=${GLINTPAGE_COMPANY_NAME}"
            "FileDescription=${GLINTPAGE_PRODUCT_NAME}"
            "FileVersion=${_glintpage_version}"
            "InternalName=${GLINTPAGE_PRODUCT_NAME}"
            "LegalCopyright=${GLINTPAGE_COMPANY_NAME}"
            "LegalTrademarks=${GLINTPAGE_COMPANY_NAME}"
            "ProductName=${GLINTPAGE_PRODUCT_NAME}"
            "ProductVersion=${_glintpage_version}"
            "Comments=${GLINTPAGE_COMPANY_NAME}"
    DEPENDS mkversionblock ${PROJECT_SOURCE_DIR}/CMakeLists.txt
    COMMENT "Generating the version block"
    VERBATIM)
