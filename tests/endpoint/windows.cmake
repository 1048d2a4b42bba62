# The endpoint's suite and the card list's built for Windows, with
# GoogleTest built for MinGW from Debian's sources unless the tree has one
# already, and run under wine through an emulator: the endpoint's in a
# namespace with loopback only (wine_in_private_net.sh, unless the tree
# names another), the card list's in one with cards that come and go
# (run_win32_cards_test.sh).
if(NOT TARGET GTest::gtest_main)
    set(KOVIL_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH
        "GoogleTest's sources, built here for Windows (Debian: googletest)")
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(${KOVIL_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()

add_library(kovil_test_sockets STATIC test_sockets.cpp)
target_link_libraries(kovil_test_sockets PUBLIC GTest::gtest ws2_32 iphlpapi PRIVATE kovil_warnings)

add_executable(endpoint_test endpoint_test.cpp)
target_link_libraries(endpoint_test
    PRIVATE kovil_net kovil_test_sockets GTest::gtest_main kovil_warnings)
# One file that needs only the DLLs Windows has, as the programs are.
target_link_options(endpoint_test PRIVATE -static)
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    set_target_properties(endpoint_test PROPERTIES CROSSCOMPILING_EMULATOR
        "bash;${CMAKE_CURRENT_SOURCE_DIR}/wine_in_private_net.sh")
endif()
add_test(NAME endpoint.udp_under_wine COMMAND endpoint_test)

add_executable(win32_network_cards_test win32_network_cards_test.cpp)
target_link_libraries(win32_network_cards_test
    PRIVATE kovil_net GTest::gtest_main kovil_warnings)
target_link_options(win32_network_cards_test PRIVATE -static)
set_target_properties(win32_network_cards_test PROPERTIES CROSSCOMPILING_EMULATOR
    "bash;${CMAKE_CURRENT_SOURCE_DIR}/run_win32_cards_test.sh")
add_test(NAME endpoint.network_cards_under_wine COMMAND win32_network_cards_test)

set(under_wine endpoint.udp_under_wine endpoint.network_cards_under_wine)
set_tests_properties(${under_wine} PROPERTIES
    LABELS "endpoint;wine" TIMEOUT 300 SKIP_RETURN_CODE 77)
# The prefix the tree's wine tests share, when it keeps one.
if(KOVIL_WINE_PREFIX)
    set_tests_properties(${under_wine} PROPERTIES
        ENVIRONMENT "WINEPREFIX=${KOVIL_WINE_PREFIX}" FIXTURES_REQUIRED wine_prefix)
endif()

# Two cards on one subnet, each on a wire with one simulated camera.
add_executable(win32_shared_subnet_test win32_shared_subnet_test.cpp)
target_link_libraries(win32_shared_subnet_test
    PRIVATE kovil_net kovil_source_root GTest::gtest_main kovil_warnings)
target_link_options(win32_shared_subnet_test PRIVATE -static)
set_target_properties(win32_shared_subnet_test PROPERTIES CROSSCOMPILING_EMULATOR
    "bash;${CMAKE_CURRENT_SOURCE_DIR}/run_win32_shared_subnet_test.sh")
add_test(NAME endpoint.shared_subnet_under_wine COMMAND win32_shared_subnet_test)
set_tests_properties(endpoint.shared_subnet_under_wine PROPERTIES
    LABELS "endpoint;wine" TIMEOUT 300 SKIP_RETURN_CODE 77)
if(KOVIL_WINE_PREFIX)
    set_tests_properties(endpoint.shared_subnet_under_wine PROPERTIES
        ENVIRONMENT "WINEPREFIX=${KOVIL_WINE_PREFIX}" FIXTURES_REQUIRED wine_prefix)
endif()
