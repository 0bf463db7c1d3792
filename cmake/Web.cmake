# The browser build: emscripten (`make web`, or `emcmake cmake -S . -B build-web`). Included by
# CMakeLists.txt before the engine and the game: it compiles SQLite, pugixml and libjpeg-turbo to
# WebAssembly from the sources scripts/fetch-web-sources caches (as the targets zorvane_sqlite3,
# zorvane_pugixml and zorvane_jpeg), and defines the page's executable: the engine, the game, the
# play harness and the GL ES 2 device (zorvane_play and zorvane_gles2, defined in CMakeLists.txt)
# and the web backend. em++ must not search /usr/include (its glibc headers break the build):
# stb's directory is added on its own, and SDL is never included (em++ brings SDL 1 headers of
# its own).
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

# The same default as the script's: its environment variable, else .cache/web in the checkout.
if(DEFINED ENV{ZORVANE_WEB_CACHE})
  set(zorvane_web_cache_default "$ENV{ZORVANE_WEB_CACHE}")
else()
  set(zorvane_web_cache_default "${CMAKE_SOURCE_DIR}/.cache/web")
endif()
set(ZORVANE_WEB_CACHE "${zorvane_web_cache_default}" CACHE PATH "Where scripts/fetch-web-sources put SQLite, pugixml and libjpeg-turbo")
foreach(source sqlite3/sqlite3.c pugixml/src/pugixml.cpp libjpeg-turbo/jdapimin.c)
  if(NOT EXISTS "${ZORVANE_WEB_CACHE}/${source}")
    message(FATAL_ERROR "${ZORVANE_WEB_CACHE}/${source} is missing: run scripts/fetch-web-sources (or make web)")
  endif()
endforeach()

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

# libjpeg-turbo's decoder in plain C (no SIMD in WebAssembly), configured here as its own build
# would for a 32-bit target with 8-bit samples and arithmetic decoding.
set(ZORVANE_JPEG_DIR "${ZORVANE_WEB_CACHE}/libjpeg-turbo")
# Its version and build settings stay in the function, away from the project's variables.
function(zorvane_configure_jpeg source out)
  file(STRINGS "${source}/CMakeLists.txt" ZORVANE_JPEG_VERSION_LINE REGEX "^set\\(VERSION [0-9.]+\\)")
  string(REGEX MATCH "[0-9]+\\.[0-9]+\\.[0-9]+" VERSION "${ZORVANE_JPEG_VERSION_LINE}")
  string(REPLACE "." ";" ZORVANE_JPEG_VERSION_PARTS "${VERSION}")
  list(GET ZORVANE_JPEG_VERSION_PARTS 0 ZORVANE_JPEG_MAJOR)
  list(GET ZORVANE_JPEG_VERSION_PARTS 1 ZORVANE_JPEG_MINOR)
  list(GET ZORVANE_JPEG_VERSION_PARTS 2 ZORVANE_JPEG_PATCH)
  math(EXPR LIBJPEG_TURBO_VERSION_NUMBER "${ZORVANE_JPEG_MAJOR} * 1000000 + ${ZORVANE_JPEG_MINOR} * 1000 + ${ZORVANE_JPEG_PATCH}")
  set(JPEG_LIB_VERSION 62)
  set(BITS_IN_JSAMPLE 8)
  set(D_ARITH_CODING_SUPPORTED 1)
  set(MEM_SRCDST_SUPPORTED 1)
  set(BUILD "zorvane")
  set(INLINE "__inline__ __attribute__((always_inline))")
  set(THREAD_LOCAL "")
  set(SIZE_T 4)
  set(HAVE_BUILTIN_CTZL 1)
  set(COPYRIGHT_YEAR "")
  foreach(header jconfig.h jconfigint.h jversion.h)
    configure_file("${source}/${header}.in" "${out}/${header}")
  endforeach()
endfunction()
zorvane_configure_jpeg("${ZORVANE_JPEG_DIR}" "${CMAKE_BINARY_DIR}/libjpeg-turbo")
set(ZORVANE_JPEG_SOURCES jcomapi.c jdapimin.c jdapistd.c jdatasrc.c jdcoefct.c jdcolor.c jddctmgr.c jdhuff.c
  jdicc.c jdinput.c jdmainct.c jdmarker.c jdmaster.c jdmerge.c jdphuff.c jdpostct.c jdsample.c jdtrans.c
  jerror.c jidctflt.c jidctfst.c jidctint.c jidctred.c jquant1.c jquant2.c jutils.c jmemmgr.c jmemnobs.c
  jaricom.c jdarith.c jsimd_none.c)
list(TRANSFORM ZORVANE_JPEG_SOURCES PREPEND "${ZORVANE_JPEG_DIR}/")
add_library(zorvane_jpeg STATIC ${ZORVANE_JPEG_SOURCES})
target_include_directories(zorvane_jpeg SYSTEM PUBLIC "${CMAKE_BINARY_DIR}/libjpeg-turbo" "${ZORVANE_JPEG_DIR}")
target_compile_options(zorvane_jpeg PRIVATE -w)

file(GLOB WEB_SOURCES CONFIGURE_DEPENDS src/platform/web/*.cpp)
add_executable(zorvane ${WEB_SOURCES})
target_link_libraries(zorvane PRIVATE zorvane_play zorvane_gles2)
target_compile_options(zorvane PRIVATE ${ZORVANE_WARNINGS})

file(GLOB_RECURSE ZORVANE_RESOURCE_FILES CONFIGURE_DEPENDS "${ZORVANE_RESOURCE_DIR}/*")
set(ZORVANE_SPLASH_PICTURE firstload.jpg)
target_link_options(zorvane PRIVATE
  -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1
  -sMIN_WEBGL_VERSION=1 -sMAX_WEBGL_VERSION=1
  -sEXPORTED_RUNTIME_METHODS=FS,ccall
  -sEXPORTED_FUNCTIONS=_main,_malloc,_free
  -lidbfs.js
  # What the splash needs comes with the code: its picture and the font cut to the glyphs the game
  # draws (tools/assets), in the full one's place. The rest follows while the splash runs (below).
  "SHELL:--preload-file ${ZORVANE_RESOURCE_DIR}/${ZORVANE_SPLASH_PICTURE}@/resources/${ZORVANE_SPLASH_PICTURE}"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/dist/web/DejaVuSans.ttf@/resources/fonts/DejaVuSans.ttf")
set_property(TARGET zorvane APPEND PROPERTY LINK_DEPENDS "${ZORVANE_RESOURCE_DIR}/${ZORVANE_SPLASH_PICTURE}"
  "${CMAKE_SOURCE_DIR}/dist/web/DejaVuSans.ttf")

# The rest of resources/ in a package of its own: zorvane-rest.data (the files one after another) and
# zorvane-rest.json (each file's place in it), which the page fetches once the splash shows.
add_custom_command(OUTPUT "${CMAKE_BINARY_DIR}/zorvane-rest.data" "${CMAKE_BINARY_DIR}/zorvane-rest.json"
  COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs python3 "${EMSCRIPTEN_ROOT_PATH}/tools/file_packager.py"
    zorvane-rest.data --preload "${ZORVANE_RESOURCE_DIR}@/resources"
    --exclude "${ZORVANE_RESOURCE_DIR}/README.md" "${ZORVANE_RESOURCE_DIR}/fonts/DejaVuSans.ttf"
      "${ZORVANE_RESOURCE_DIR}/${ZORVANE_SPLASH_PICTURE}"
    --separate-metadata --js-output=zorvane-rest.loader.js
  COMMAND ${CMAKE_COMMAND} -E rename zorvane-rest.loader.js.metadata zorvane-rest.json
  COMMAND ${CMAKE_COMMAND} -E remove zorvane-rest.loader.js
  WORKING_DIRECTORY "${CMAKE_BINARY_DIR}"
  DEPENDS ${ZORVANE_RESOURCE_FILES} VERBATIM)

# The page around it, copied beside the build output: web/'s page files, and the icons and the
# install sheet's pictures that tools/assets makes. (The font comes with the resources: the page
# hands it to the browser.)
file(GLOB ZORVANE_PAGE_FILES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/web/*.html" "${CMAKE_SOURCE_DIR}/web/*.js"
  "${CMAKE_SOURCE_DIR}/web/*.webmanifest" "${CMAKE_SOURCE_DIR}/dist/icons/web/*.png"
  "${CMAKE_SOURCE_DIR}/dist/web/*.jpg")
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
  DEPENDS zorvane ${ZORVANE_PAGE_OUTPUTS} "${CMAKE_BINARY_DIR}/zorvane-rest.data" "${CMAKE_SOURCE_DIR}/cmake/WebBuildId.cmake" VERBATIM)
# The compressed copies the server sends (brotli and gzip at their best, made once per build).
add_custom_command(OUTPUT "${CMAKE_BINARY_DIR}/precompressed.stamp"
  COMMAND node "${CMAKE_SOURCE_DIR}/web/serve.mjs" --precompress "${CMAKE_BINARY_DIR}"
  COMMAND ${CMAKE_COMMAND} -E touch "${CMAKE_BINARY_DIR}/precompressed.stamp"
  DEPENDS "${CMAKE_BINARY_DIR}/build-id.js" "${CMAKE_SOURCE_DIR}/web/serve.mjs" VERBATIM)
add_custom_target(zorvane_page ALL DEPENDS ${ZORVANE_PAGE_OUTPUTS} "${CMAKE_BINARY_DIR}/build-id.js"
  "${CMAKE_BINARY_DIR}/zorvane-rest.data" "${CMAKE_BINARY_DIR}/precompressed.stamp")
