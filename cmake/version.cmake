# The one project version, from project(), as a header in the build tree:
# link kovil_version and include "kovil_version.h".
configure_file(${CMAKE_CURRENT_LIST_DIR}/kovil_version.h.in
    ${PROJECT_BINARY_DIR}/version/kovil_version.h @ONLY)
add_library(kovil_version INTERFACE)
target_include_directories(kovil_version INTERFACE ${PROJECT_BINARY_DIR}/version)
