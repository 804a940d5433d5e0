# The tests built for i686 as well: the shipped program's tool chain with the
# -posix thread model that GoogleTest needs. They are only built: 32-bit code
# can't execute on these build machines (see the README), so there is no
# emulator here.
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-i686-w64-mingw32.cmake)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
