# Initial cache of the dependencies' builds for the browser (cmake -C): what every one of them
# is built with: for size, as the page is downloaded on every phone that plays it.
set(CMAKE_C_FLAGS_RELEASE "-Os -DNDEBUG" CACHE STRING "")
set(CMAKE_CXX_FLAGS_RELEASE "-Os -DNDEBUG" CACHE STRING "")
