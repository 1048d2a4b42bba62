# Read by cpack for each generator: the names users see.
#   NSIS  kovil-discovery-VERSION-setup.exe
#   ZIP   kovil-discovery-VERSION-windows-x64.zip, one folder
#         kovil-discovery-VERSION inside
set(kovil_name ${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION})
if(CPACK_GENERATOR STREQUAL "NSIS")
    set(CPACK_PACKAGE_FILE_NAME ${kovil_name}-setup)
elseif(CPACK_GENERATOR STREQUAL "ZIP")
    set(CPACK_PACKAGE_FILE_NAME ${kovil_name}-windows-x64)
    set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
    set(CPACK_PACKAGING_INSTALL_PREFIX /${kovil_name})
endif()
