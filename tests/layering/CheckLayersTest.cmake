# The layering check itself: each source line below, alone in a one-file tree, must be refused or
# passed as its case says, so that the rule cannot quietly stop guarding.
# Run as a test: cmake -DSOURCE_DIR=<repo> -DWORK_DIR=<scratch dir> -P tests/layering/CheckLayersTest.cmake
cmake_minimum_required(VERSION 3.20)
# file | its include | refused or passed
set(cases
  # Each way in the order forbids: a folder reaching one above it, or a backend.
  "src/engine/A.h|#include \"store/DBUtil.h\"|refused"
  "src/engine/A.cpp|#include \"battlefield/GameData.h\"|refused"
  "src/store/A.cpp|#include \"battlefield/Enemy.h\"|refused"
  "src/battlefield/A.cpp|#include \"overlays/GameoverLayer.h\"|refused"
  "src/battlefield/A.cpp|#include \"app/GameApp.h\"|refused"
  "src/overlays/A.cpp|#include \"battle/ControlLayer.h\"|refused"
  "src/overlays/A.cpp|#include \"app/setLayer.h\"|refused"
  "src/battle/A.cpp|#include \"app/WelcomeLayer.h\"|refused"
  "src/app/A.cpp|#include \"play/Snapshot.h\"|refused"
  "src/play/A.cpp|#include \"cli/Options.h\"|refused"
  "src/play/A.cpp|#include \"platform/headless/HeadlessHost.h\"|refused"
  "src/cli/A.cpp|#include \"platform/web/WebHost.h\"|refused"
  "src/platform/sdl/A.cpp|#include \"app/GameApp.h\"|refused"
  "src/platform/sdl/A.cpp|#include \"platform/headless/HeadlessHost.h\"|refused"
  "src/platform/headless/A.cpp|#include \"play/Snapshot.h\"|refused"
  "src/platform/web/A.cpp|#include \"cli/Driver.h\"|refused"
  "src/platform/gles2/A.cpp|#include \"platform/web/WebHost.h\"|refused"
  "src/platform/gles2/A.cpp|#include <emscripten/html5.h>|refused"
  "src/platform/web/A.cpp|#include \"play/KeyControls.h\"|refused"
  "src/platform/web/WebEntry.cpp|#include \"cli/Options.h\"|refused"
  "src/platform/web/WebEntry.cpp|#include \"app/WelcomeLayer.h\"|refused"
  # System headers are the backends' alone; paths that climb or name no folder hide their layer.
  "src/store/A.cpp|#  include <SDL.h>|refused"
  "src/overlays/A.cpp|#include <emscripten.h>|refused"
  "src/play/A.cpp|#include <GLES2/gl2.h>|refused"
  "src/app/A.cpp|#include \"../platform/headless/HeadlessHost.h\"|refused"
  "src/battle/A.h|#include \"./../cli/Options.h\"|refused"
  "src/battle/A.h|#include \"engine/../app/GameApp.h\"|refused"
  "src/battle/A.h|#include \"BattleLayer.h\"|refused"
  "src/newfolder/A.cpp|#include \"engine/Node.h\"|refused"
  # The order's own ways, the game's flow among them.
  "src/engine/A.cpp|#include \"engine/Node.h\"|passed"
  "src/store/A.cpp|#include <sqlite3.h>|passed"
  "src/battlefield/A.cpp|#include \"battlefield/GameData.h\"|passed"
  "src/battle/A.cpp|#include \"overlays/GameoverLayer.h\"|passed"
  "src/overlays/A.cpp|#include \"app/WelcomeLayer.h\"|passed"
  "src/overlays/A.cpp|#include \"battle/BattleSession.h\"|passed"
  "src/overlays/A.cpp|#include \"battle/BattleLayer.h\"|refused"
  "src/app/A.cpp|#include \"battle/MainScene.h\"|passed"
  "src/play/A.cpp|#include \"app/setLayer.h\"|passed"
  "src/cli/A.cpp|#include \"platform/headless/HeadlessHost.h\"|passed"
  "src/platform/headless/A.cpp|#include \"platform/sdl/SdlRenderer.h\"|passed"
  "src/platform/sdl/A.cpp|#include <SDL.h>|passed"
  "src/platform/gles2/A.cpp|#include <GLES2/gl2.h>|passed"
  "src/platform/web/A.cpp|#include \"platform/gles2/Gles2Device.h\"|passed"
  "src/platform/web/WebEntry.cpp|#include \"play/Snapshot.h\"|passed")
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
