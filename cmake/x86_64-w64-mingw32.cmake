# Cross-compiling for 64-bit Windows with Debian's mingw-w64. The -posix
# compilers, because the default ones have no std::thread.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KOVIL_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KOVIL_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KOVIL_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${KOVIL_MINGW_TRIPLET}-windres)

# Libraries built for Windows (wxMSW, cJSON) live under this prefix; tools
# such as wx-config run on the build machine.
set(KOVIL_WINDOWS_PREFIX "" CACHE PATH "Prefix of the Windows builds of wxWidgets and cJSON")
set(CMAKE_FIND_ROOT_PATH /usr/${KOVIL_MINGW_TRIPLET} ${KOVIL_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config must see only the Windows .pc files, never the machine's own.
if(KOVIL_WINDOWS_PREFIX)
    set(ENV{PKG_CONFIG_LIBDIR} "${KOVIL_WINDOWS_PREFIX}/lib/pkgconfig")
    set(ENV{PKG_CONFIG_PATH} "")
    set(wxWidgets_CONFIG_EXECUTABLE "${KOVIL_WINDOWS_PREFIX}/bin/wx-config"
        CACHE FILEPATH "wx-config of the Windows build of wxWidgets")
endif()
