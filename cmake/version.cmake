# The one project version, from project(), as a header in the build tree:
# link kovil_version and include "kovil_version.h". Windows resources
# include "kovil_version_info.rc" for a version block made from it.
configure_file(${CMAKE_CURRENT_LIST_DIR}/kovil_version.h.in
    ${PROJECT_BINARY_DIR}/version/kovil_version.h @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/kovil_version_info.rc
    ${PROJECT_BINARY_DIR}/version/kovil_version_info.rc COPYONLY)
add_library(kovil_version INTERFACE)
target_include_directories(kovil_version INTERFACE ${PROJECT_BINARY_DIR}/version)
