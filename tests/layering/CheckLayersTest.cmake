# The layering check itself: each source line below, alone in a one-file tree, must be refused or
# passed as its case says, so that the rule cannot quietly stop guarding.
# Run as a test: cmake -DSOURCE_DIR=<repo> -DWORK_DIR=<scratch dir> -P tests/layering/CheckLayersTest.cmake
cmake_minimum_required(VERSION 3.20)
# file | its include | refused or passed
set(cases
  "src/app/A.cpp|#include \"platform/sdl/SdlApp.h\"|refused"
  "src/app/A.cpp|#include \"../platform/headless/HeadlessHost.h\"|refused"
  "src/battle/A.h|#include \"./../cli/Options.h\"|refused"
  "src/battle/A.cpp|#include \"cli/Options.h\"|refused"
  "src/store/A.cpp|#  include <SDL.h>|refused"
  "src/overlays/A.cpp|#include <emscripten.h>|refused"
  "src/engine/A.h|#include \"app/GameData.h\"|refused"
  "src/engine/A.cpp|#include \"engine/Node.h\"|passed"
  "src/app/A.cpp|#include \"engine/Node.h\"|passed"
  "src/store/A.cpp|#include <sqlite3.h>|passed"
  "src/battle/A.cpp|#include \"overlays/GameoverLayer.h\"|passed")
set(failures "")
set(n 0)
foreach(c IN LISTS cases)
  string(REPLACE "|" ";" parts "${c}")
  list(GET parts 0 file)
  list(GET parts 1 line)
  list(GET parts 2 want)
  math(EXPR n "${n} + 1")
  set(tree "${WORK_DIR}/layers-${n}")
  file(REMOVE_RECURSE "${tree}")
  file(WRITE "${tree}/${file}" "${line}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${tree} -P ${SOURCE_DIR}/cmake/CheckLayers.cmake
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  if(rc EQUAL 0)
    set(got passed)
  else()
    set(got refused)
  endif()
  if(NOT got STREQUAL want)
    string(APPEND failures "${file}: ${line}: ${got}, should be ${want}\n")
  endif()
  file(REMOVE_RECURSE "${tree}")
endforeach()
if(failures)
  message(FATAL_ERROR "the layering check misjudges:\n${failures}")
endif()
