# The Windows setup program (NSIS) and the portable zip, both made by CPack
# from a Windows build tree: `cpack -G "NSIS;ZIP"` (scripts/package.sh
# windows does it). Each holds the two programs, stripped, and LICENSE.txt;
# cmake/cpack_file_names.cmake names them.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE kovil_licence)
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/packaging/LICENSE.txt
    CONTENT "${kovil_licence}" @ONLY NEWLINE_STYLE CRLF)
install(FILES ${PROJECT_BINARY_DIR}/packaging/LICENSE.txt DESTINATION ${CMAKE_INSTALL_BINDIR})

set(CPACK_GENERATOR "NSIS;ZIP")
set(CPACK_PACKAGE_NAME kovil-discovery)
set(CPACK_PACKAGE_VENDOR "The Kovil Discovery authors")
set(CPACK_STRIP_FILES ON)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack_file_names.cmake)
# The setup program is packaging/windows/NSIS.template.in, which CPack
# finds on this path in place of its own.
set(CPACK_MODULE_PATH ${PROJECT_SOURCE_DIR}/packaging/windows)
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/app/resources/app_icon.ico)
set(CPACK_NSIS_MUI_UNIICON ${CPACK_NSIS_MUI_ICON})
include(CPack)
