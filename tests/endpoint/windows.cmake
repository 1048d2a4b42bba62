# The endpoint's suite and the card list's built for Windows and run under
# wine: the endpoint's through the tree's emulator, in a namespace with
# loopback only, the card list's in one with cards that come and go
# (run_win32_cards_test.sh).

add_library(kovil_test_sockets STATIC test_sockets.cpp)
target_link_libraries(kovil_test_sockets PUBLIC GTest::gtest ws2_32 iphlpapi PRIVATE kovil_warnings)

add_executable(endpoint_test endpoint_test.cpp)
target_link_libraries(endpoint_test
    PRIVATE kovil_net kovil_test_sockets GTest::gtest_main kovil_warnings)
# One file that needs only the DLLs Windows has, as the programs are.
target_link_options(endpoint_test PRIVATE -static)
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
# The prefix the tree's wine tests share.
set_tests_properties(${under_wine} PROPERTIES
    ENVIRONMENT "WINEPREFIX=${KOVIL_WINE_PREFIX}" FIXTURES_REQUIRED wine_prefix)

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
