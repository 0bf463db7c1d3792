# The browser build: emscripten (`make web`, or `emcmake cmake -S . -B build-web`). Included by
# CMakeLists.txt before the engine and the game: it compiles SQLite and pugixml to WebAssembly from
# the sources scripts/fetch-web-sources caches (as the targets zorvane_sqlite3 and zorvane_pugixml),
# and defines the page's executable: the engine, the game, the driver's snapshot and autopilot code,
# and the web backend. em++ must not search /usr/include (its glibc headers break the build): stb's
# directory is added on its own, and SDL is never included (em++ brings SDL 1 headers of its own).
# Optimised for size: the page is downloaded, and a busy frame costs well under a millisecond
# either way (bench/RESULTS-web.md).
if(NOT CMAKE_BUILD_TYPE OR CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
  set(CMAKE_BUILD_TYPE MinSizeRel)
endif()
# Clang's, not GCC's: the game's init overloads are by design.
list(APPEND ZORVANE_WARNINGS -Wno-overloaded-virtual)

# emscripten's tools are node scripts that need Debian's node modules on every run.
set_property(GLOBAL PROPERTY RULE_LAUNCH_COMPILE "${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs")
set_property(GLOBAL PROPERTY RULE_LAUNCH_LINK "${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs")

set(ZORVANE_WEB_CACHE "${CMAKE_SOURCE_DIR}/.cache/web" CACHE PATH "Where scripts/fetch-web-sources put SQLite and pugixml")
if(NOT EXISTS "${ZORVANE_WEB_CACHE}/sqlite3/sqlite3.c" OR NOT EXISTS "${ZORVANE_WEB_CACHE}/pugixml/src/pugixml.cpp")
  message(FATAL_ERROR "The SQLite and pugixml sources are missing from ${ZORVANE_WEB_CACHE}: run scripts/install-deps --web (or make web)")
endif()

set(STB_INCLUDE_DIR /usr/include/stb)

add_library(zorvane_sqlite3 STATIC "${ZORVANE_WEB_CACHE}/sqlite3/sqlite3.c")
target_include_directories(zorvane_sqlite3 SYSTEM PUBLIC "${ZORVANE_WEB_CACHE}/sqlite3")
# One thread, no loadable extensions: neither exists in the page. The game runs plain statements
# through sqlite3_exec, so what it never calls is left out (none of these changes the SQL parser).
target_compile_definitions(zorvane_sqlite3 PRIVATE SQLITE_THREADSAFE=0 SQLITE_OMIT_LOAD_EXTENSION SQLITE_DQS=0
  SQLITE_DEFAULT_MEMSTATUS=0 SQLITE_OMIT_DEPRECATED SQLITE_OMIT_SHARED_CACHE SQLITE_OMIT_PROGRESS_CALLBACK
  SQLITE_OMIT_JSON SQLITE_OMIT_UTF16 SQLITE_OMIT_COMPLETE SQLITE_OMIT_GET_TABLE SQLITE_OMIT_TCL_VARIABLE)
target_compile_options(zorvane_sqlite3 PRIVATE -w)

add_library(zorvane_pugixml STATIC "${ZORVANE_WEB_CACHE}/pugixml/src/pugixml.cpp")
target_include_directories(zorvane_pugixml SYSTEM PUBLIC "${ZORVANE_WEB_CACHE}/pugixml/src")
target_compile_options(zorvane_pugixml PRIVATE -w)

# The driver's state snapshot, autopilot and keyboard play, without the headless host and the
# command line.
add_library(zorvane_probe STATIC src/cli/Snapshot.cpp src/cli/SceneProbe.cpp src/cli/JsonWriter.cpp src/cli/Autopilot.cpp
  src/cli/KeyControls.cpp src/cli/ReplayFile.cpp)
target_link_libraries(zorvane_probe PUBLIC zorvane_game)
target_compile_options(zorvane_probe PRIVATE ${ZORVANE_WARNINGS})

file(GLOB WEB_SOURCES CONFIGURE_DEPENDS src/platform/web/*.cpp)
add_executable(zorvane ${WEB_SOURCES})
target_link_libraries(zorvane PRIVATE zorvane_probe)
target_compile_options(zorvane PRIVATE ${ZORVANE_WARNINGS})

file(GLOB_RECURSE ZORVANE_RESOURCE_FILES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/resources/*")
target_link_options(zorvane PRIVATE
  -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1
  -sMIN_WEBGL_VERSION=1 -sMAX_WEBGL_VERSION=1
  -sEXPORTED_RUNTIME_METHODS=FS,ccall
  -sEXPORTED_FUNCTIONS=_main,_malloc,_free
  -lidbfs.js
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/resources@/resources"
  "SHELL:--exclude-file ${CMAKE_SOURCE_DIR}/resources/README.md")
set_property(TARGET zorvane APPEND PROPERTY LINK_DEPENDS ${ZORVANE_RESOURCE_FILES})

# The page around it, copied beside the build output: web/'s page files and the icons that
# tools/assets makes. (The font comes with the resources: the page hands it to the browser.)
file(GLOB ZORVANE_PAGE_FILES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/web/*.html" "${CMAKE_SOURCE_DIR}/web/*.js"
  "${CMAKE_SOURCE_DIR}/web/*.webmanifest" "${CMAKE_SOURCE_DIR}/dist/icons/web/*.png")
set(ZORVANE_PAGE_OUTPUTS)
foreach(f ${ZORVANE_PAGE_FILES})
  get_filename_component(name "${f}" NAME)
  add_custom_command(OUTPUT "${CMAKE_BINARY_DIR}/${name}" COMMAND ${CMAKE_COMMAND} -E copy "${f}" "${CMAKE_BINARY_DIR}/${name}"
    DEPENDS "${f}" VERBATIM)
  list(APPEND ZORVANE_PAGE_OUTPUTS "${CMAKE_BINARY_DIR}/${name}")
endforeach()
# The service worker's cache name changes with every build of the game, so a new build replaces
# the old one in the browsers that have it.
add_custom_command(OUTPUT "${CMAKE_BINARY_DIR}/build-id.js"
  COMMAND ${CMAKE_COMMAND} -DOUT=${CMAKE_BINARY_DIR}/build-id.js -DDIR=${CMAKE_BINARY_DIR}
    -P "${CMAKE_SOURCE_DIR}/cmake/WebBuildId.cmake"
  DEPENDS zorvane ${ZORVANE_PAGE_OUTPUTS} "${CMAKE_SOURCE_DIR}/cmake/WebBuildId.cmake" VERBATIM)
add_custom_target(zorvane_page ALL DEPENDS ${ZORVANE_PAGE_OUTPUTS} "${CMAKE_BINARY_DIR}/build-id.js")
