# Cross-building the core and the command-line tools for 64-bit Windows with Debian's
# mingw-w64, run under Wine: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The -posix thread model: the -win32 one has no std::thread or std::mutex.
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# One self-contained .exe: no libstdc++/libgcc/winpthread DLLs to carry beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Header-only host packages (JSON) are seen through a staged root that holds nothing else,
# so that no Linux header or library ever reaches the Windows compiler.
set(_balvira_host_root ${CMAKE_BINARY_DIR}/host-headers)
foreach(_p usr/include/nlohmann usr/share/cmake/nlohmann_json)
  if(EXISTS /${_p} AND NOT EXISTS ${_balvira_host_root}/${_p})
    get_filename_component(_dir ${_balvira_host_root}/${_p} DIRECTORY)
    file(MAKE_DIRECTORY ${_dir})
    file(CREATE_LINK /${_p} ${_balvira_host_root}/${_p} SYMBOLIC)
  endif()
endforeach()

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${_balvira_host_root})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Debian's wine64 keeps its loader outside PATH unless the "wine" wrapper is installed.
find_program(BALVIRA_WINE NAMES wine64 wine PATHS /usr/lib/wine /usr/lib/wine64 NO_CMAKE_FIND_ROOT_PATH)
if(BALVIRA_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${BALVIRA_WINE})
endif()
