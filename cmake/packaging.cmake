# What the Debian package carries beside the programs, their man pages and
# the menu entry, and the package itself: `cpack -G DEB` in a build
# configured with -DCMAKE_INSTALL_PREFIX=/usr (scripts/package.sh does it).
# A Windows tree makes the setup program and the zip instead.
if(WIN32)
    include(${CMAKE_CURRENT_LIST_DIR}/packaging_windows.cmake)
    return()
endif()

set(KOVIL_PACKAGE_MAINTAINER "The Kovil Discovery authors <kovil-discovery@example.org>"
    CACHE STRING "Maintainer of the Debian package, \"Name <address>\"")

# The AppStream metainfo, the Debian copyright file and the Debian changelog
# are made from CHANGELOG.md, LICENSE and packaging/description.txt, which
# hold the facts once.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(kovil_app_id example.kovil.KovilDiscovery)
set(kovil_tool ${PROJECT_SOURCE_DIR}/packaging/package_files.py)
set(kovil_out ${PROJECT_BINARY_DIR}/packaging)
set(kovil_metainfo ${kovil_out}/${kovil_app_id}.metainfo.xml)
file(MAKE_DIRECTORY ${kovil_out})
add_custom_command(OUTPUT ${kovil_metainfo}
    COMMAND Python3::Interpreter ${kovil_tool} metainfo
        ${PROJECT_SOURCE_DIR}/packaging/${kovil_app_id}.metainfo.xml.in
        ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/packaging/description.txt
        ${kovil_metainfo}
    DEPENDS ${kovil_tool} ${PROJECT_SOURCE_DIR}/packaging/${kovil_app_id}.metainfo.xml.in
        ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/packaging/description.txt
    VERBATIM)
add_custom_command(OUTPUT ${kovil_out}/copyright
    COMMAND Python3::Interpreter ${kovil_tool} copyright ${PROJECT_SOURCE_DIR}/LICENSE
        "Kovil Discovery" ${kovil_out}/copyright
    DEPENDS ${kovil_tool} ${PROJECT_SOURCE_DIR}/LICENSE
    VERBATIM)
add_custom_command(OUTPUT ${kovil_out}/changelog.gz
    COMMAND Python3::Interpreter ${kovil_tool} changelog ${PROJECT_SOURCE_DIR}/CHANGELOG.md
        ${PROJECT_VERSION} kovil-discovery ${KOVIL_PACKAGE_MAINTAINER} ${kovil_out}/changelog.gz
    DEPENDS ${kovil_tool} ${PROJECT_SOURCE_DIR}/CHANGELOG.md
    VERBATIM)
add_custom_target(kovil_package_files ALL
    DEPENDS ${kovil_metainfo} ${kovil_out}/copyright ${kovil_out}/changelog.gz)

install(FILES ${kovil_metainfo} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# A native package (no Debian revision), so changelog.gz, not changelog.Debian.gz.
install(FILES ${kovil_out}/copyright ${kovil_out}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kovil-discovery)

# kovil-find as a service keeping a Prometheus target file: installed, not
# enabled; postinst makes its system user from the sysusers.d file.
configure_file(${PROJECT_SOURCE_DIR}/packaging/kovil-find.service.in
    ${kovil_out}/kovil-find.service @ONLY)
install(FILES ${kovil_out}/kovil-find.service DESTINATION lib/systemd/system)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/kovil-discovery.sysusers
    DESTINATION lib/sysusers.d RENAME kovil-discovery.conf)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/packaging/debian/postinst ${PROJECT_SOURCE_DIR}/packaging/debian/postrm)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kovil-discovery)
set(CPACK_PACKAGE_VENDOR "The Kovil Discovery authors")
set(CPACK_PACKAGE_CONTACT ${KOVIL_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "find network cameras on the local network and open their web pages")
# Read here, not through CPACK_PACKAGE_DESCRIPTION_FILE: CPack 3.25 escapes
# that file's text for XML, and the control file would show "&apos;".
file(READ ${PROJECT_SOURCE_DIR}/packaging/description.txt CPACK_DEBIAN_PACKAGE_DESCRIPTION)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Depends comes from dpkg-shlibdeps, from the libraries the programs link.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
