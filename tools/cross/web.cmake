# The browser build (emscripten), included by the top CMakeLists.txt: SDL2 and its add-ons
# from the prefix that tools/cross/web.sh builds (CHOMP_WEB_DEPS), the compile and link flags
# the game needs there, and the page.
set(CHOMP_WEB_DEPS "" CACHE PATH "Prefix with SDL2, its add-ons and FreeType built for the browser")
if(NOT IS_DIRECTORY "${CHOMP_WEB_DEPS}/lib")
  message(FATAL_ERROR "CHOMP_WEB_DEPS must name the prefix tools/cross/web.sh built (found \"${CHOMP_WEB_DEPS}\")")
endif()
list(APPEND CMAKE_FIND_ROOT_PATH "${CHOMP_WEB_DEPS}")
list(APPEND CMAKE_PREFIX_PATH "${CHOMP_WEB_DEPS}")

add_library(chomp_web_sdl INTERFACE)
target_include_directories(chomp_web_sdl INTERFACE "${CHOMP_WEB_DEPS}/include/SDL2" "${CHOMP_WEB_DEPS}/include")
# In link order: the add-ons before FreeType and SDL2, which they use.
foreach(lib SDL2_image SDL2_ttf SDL2_mixer freetype SDL2)
  find_library(CHOMP_WEB_LIB_${lib} NAMES ${lib} PATHS "${CHOMP_WEB_DEPS}/lib" NO_DEFAULT_PATH REQUIRED)
  target_link_libraries(chomp_web_sdl INTERFACE "${CHOMP_WEB_LIB_${lib}}")
endforeach()
set(CHOMP_SDL_LIBRARIES chomp_web_sdl)
# SQLite, built for the browser from the same Debian source as the Windows build's.
find_library(CHOMP_WEB_LIB_sqlite3 NAMES sqlite3 PATHS "${CHOMP_WEB_DEPS}/lib" NO_DEFAULT_PATH REQUIRED)
add_library(SQLite::SQLite3 UNKNOWN IMPORTED)
set_target_properties(SQLite::SQLite3 PROPERTIES IMPORTED_LOCATION "${CHOMP_WEB_LIB_sqlite3}"
  INTERFACE_INCLUDE_DIRECTORIES "${CHOMP_WEB_DEPS}/include")
set(CHOMP_SYSTEM web)
# Where the page's preloaded file system holds the assets.
set(CHOMP_ASSET_DIR "/assets")

# Small before fast: a phone downloads the page before it plays (the frame time at -Os is
# measured by tests/web/page_bench.py).
set(CMAKE_CXX_FLAGS_RELEASE "-Os -DNDEBUG")
set(CMAKE_C_FLAGS_RELEASE "-Os -DNDEBUG")

# The game reports errors by exceptions, which emscripten leaves off by default; coroutines
# that hand over to each other need tail calls.
# The coroutine names come from std::experimental there (see engine/core/task.h), on purpose.
# Only those hand-overs may be tail calls: with tail calls on, clang 14 also turns ordinary
# calls in tail position into them, and one that forwards a struct by value (a Vec3 position)
# passes a copy from a stack frame the call has already released, so the callee reads zeros
# or garbage. -fno-optimize-sibling-calls leaves the coroutines' required tail calls alone.
set(CHOMP_WEB_CODE_FLAGS -fexceptions -mtail-call -fno-optimize-sibling-calls)
add_compile_options(${CHOMP_WEB_CODE_FLAGS} -Wno-deprecated-experimental-coroutine)
add_link_options(-fexceptions -mtail-call)

# The toolchain must hand a by-value struct through a call in tail position intact; a
# compiler (or flag) that does not would misplace everything the game positions.
# Built and run at each configure, so a changed flag is checked too. Run with node directly:
# the emulator emscripten's toolchain names passes an option that Node 20 refuses; Node
# before 20 runs tail calls only when asked.
find_program(CHOMP_NODE node REQUIRED)
unset(CHOMP_WEB_TAIL_CALL_BUILT CACHE)
try_compile(CHOMP_WEB_TAIL_CALL_BUILT ${CMAKE_BINARY_DIR}/tail-call-probe
  ${CMAKE_CURRENT_LIST_DIR}/web/tail_call_probe.cpp
  COMPILE_DEFINITIONS -Os ${CHOMP_WEB_CODE_FLAGS}
  LINK_OPTIONS -mtail-call -sSINGLE_FILE=1
  CMAKE_FLAGS -DCMAKE_CXX_STANDARD=20
  OUTPUT_VARIABLE probe_build_log
  COPY_FILE ${CMAKE_BINARY_DIR}/tail-call-probe/probe.js)
if(NOT CHOMP_WEB_TAIL_CALL_BUILT)
  message(FATAL_ERROR "web: the tail-call probe did not build:\n${probe_build_log}")
endif()
execute_process(COMMAND ${CHOMP_NODE} --no-experimental-fetch --experimental-wasm-return-call
    ${CMAKE_BINARY_DIR}/tail-call-probe/probe.js
  RESULT_VARIABLE probe_result OUTPUT_VARIABLE probe_run_log ERROR_VARIABLE probe_run_log)
if(NOT probe_result EQUAL 0)
  message(FATAL_ERROR "web: this compiler loses a by-value struct passed on in a tail call "
    "(tools/cross/web/tail_call_probe.cpp exited with \"${probe_result}\" ${probe_run_log}); "
    "the game would draw its scenery in the wrong place")
endif()

# Links the page: `target` becomes TARGET.js and TARGET.wasm with the page's copy of the assets
# preloaded (TARGET.data: the font cut to the game's glyphs, the sounds as OGG), and beside them
# the page, its manifest, icons, service worker and .gz files (tools/cross/web_package.py).
function(chomp_web_page target)
  set(web ${CMAKE_SOURCE_DIR}/tools/cross/web)
  set(package ${CMAKE_SOURCE_DIR}/tools/cross/web_package.py)
  set(assets ${CMAKE_BINARY_DIR}/web-assets)
  file(GLOB_RECURSE asset_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/*)
  # The glyphs the font keeps are those of the assets and of the game's own texts.
  file(GLOB_RECURSE text_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.cpp ${CMAKE_SOURCE_DIR}/src/*.h)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/web-assets.stamp
    COMMAND /usr/bin/python3 ${package} assets ${CMAKE_SOURCE_DIR}/assets ${assets} ${CMAKE_SOURCE_DIR}/src
    COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/web-assets.stamp
    DEPENDS ${asset_files} ${text_files} ${package}
    COMMENT "The page's assets: the font cut, the sounds as OGG")
  add_custom_target(${target}_web_assets DEPENDS ${CMAKE_BINARY_DIR}/web-assets.stamp)
  add_dependencies(${target} ${target}_web_assets)
  # The $ of a JavaScript library name would be eaten by the shells on the way: a response file.
  file(WRITE ${CMAKE_BINARY_DIR}/web-link.rsp "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=$autoResumeAudioContext,$dynCall\n"
    # The page asks the game where its controls are (chomp_control_on_frame) with memory of its own.
    "-sEXPORTED_FUNCTIONS=_main,_malloc,_free\n")
  target_link_options(${target} PRIVATE
    "@${CMAKE_BINARY_DIR}/web-link.rsp"
    -Os
    -sALLOW_MEMORY_GROWTH=1
    -sINITIAL_MEMORY=67108864
    -sENVIRONMENT=web
    -sEXIT_RUNTIME=0
    -lidbfs.js
    "--pre-js=${CMAKE_SOURCE_DIR}/src/engine/platform/system_web.js"
    "--preload-file=${assets}@/assets")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS
    ${CMAKE_SOURCE_DIR}/src/engine/platform/system_web.js ${CMAKE_BINARY_DIR}/web-assets.stamp)
  set_target_properties(${target} PROPERTIES SUFFIX ".js")
  file(GLOB icons CONFIGURE_DEPENDS ${web}/icons/*.png)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/web-page.stamp
    COMMAND /usr/bin/python3 ${package} page ${CMAKE_BINARY_DIR} ${web}
    COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/web-page.stamp
    DEPENDS ${target} ${package} ${web}/index.html ${web}/manifest.webmanifest ${web}/sw.js ${icons}
    COMMENT "The page: manifest, icons, service worker, .gz files")
  add_custom_target(${target}_web_page ALL DEPENDS ${CMAKE_BINARY_DIR}/web-page.stamp)
endfunction()

# The browser test: the page in headless Chromium over WebDriver BiDi, with a simulated device.
enable_testing()
add_test(NAME browser COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/web/browser_test.py ${CMAKE_BINARY_DIR})
set_tests_properties(browser PROPERTIES TIMEOUT 480)
