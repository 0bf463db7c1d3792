# The dependency rules the link lines cannot see. From the bottom: the engine; the game's folders
# (the record store, the battlefield, the results panel, the battle, the menus), each including
# only the engine, itself and the folders before it; the play harness (the game, never a backend);
# the command line (the harness and the desktop backends); the backends (the engine and their own
# folder). The game's flow climbs back from the results panel: to the main menu, and into a battle
# (a new one of the battle's session, or the replay of the last).
# Run as a test: cmake -DSOURCE_DIR=<repo> -P cmake/CheckLayers.cmake
cmake_minimum_required(VERSION 3.20)
set(game "engine store battlefield overlays battle app")
# what a file is under (a folder or a file of src/) | what it may include (folders or headers of src/)
set(rules
  "engine|engine"
  "store|engine store"
  "battlefield|engine store battlefield"
  # The results panel's way on: back to the menu, into a new battle of its mode (RETRY, from the
  # battle's session) or the replay of the one just fought (WATCH, the session's recording).
  "overlays|engine store battlefield overlays app/WelcomeLayer.h battle/BattleSession.h battle/WatchLayer.h"
  "battle|engine store battlefield overlays battle"
  "app|${game}"
  "play|${game} play"
  "cli|${game} play cli platform/headless platform/sdl"
  "platform/sdl|engine platform/sdl"
  "platform/headless|engine platform/headless platform/sdl"
  "platform/gles2|engine platform/gles2"
  "platform/web|engine platform/gles2 platform/web"
  # The page's composition root: it starts the game with the harness's controls and snapshots.
  "platform/web/WebEntry.cpp|engine platform/web app/GameApp.h play")
# Only the backends may name a system's headers; the GL ES 2 device runs on any GL ES 2 context, so
# it names none of the systems that make one.
set(backend_only "<(SDL|emscripten|GLES|EGL)")
set(portable_gl_not "<(SDL|emscripten|EGL)")

# "a/b" covers "a/b" itself and everything under it.
function(covers prefix path out)
  string(LENGTH "${prefix}/" n)
  string(SUBSTRING "${path}/" 0 ${n} head)
  if(path STREQUAL prefix OR head STREQUAL "${prefix}/")
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

set(faults "")
file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}/src" "${SOURCE_DIR}/src/*.h" "${SOURCE_DIR}/src/*.cpp"
     "${SOURCE_DIR}/src/*.c")
foreach(f IN LISTS files)
  # The most specific rule that covers the file.
  set(allowed "")
  set(best -1)
  foreach(rule IN LISTS rules)
    string(REPLACE "|" ";" parts "${rule}")
    list(GET parts 0 place)
    covers("${place}" "${f}" hit)
    string(LENGTH "${place}" len)
    if(hit AND len GREATER best)
      list(GET parts 1 allowed)
      set(best ${len})
    endif()
  endforeach()
  if(best LESS 0)
    string(APPEND faults "src/${f}: no layering rule covers it (add its folder to cmake/CheckLayers.cmake)\n")
    continue()
  endif()
  string(REPLACE " " ";" allowed "${allowed}")
  file(STRINGS "${SOURCE_DIR}/src/${f}" lines REGEX "^[ \t]*#[ \t]*include")
  covers(platform "${f}" in_backend)
  covers(platform/gles2 "${f}" in_portable_gl)
  foreach(line IN LISTS lines)
    if(in_portable_gl AND line MATCHES "${portable_gl_not}")
      string(APPEND faults "src/${f}: ${line} (the GL ES 2 device makes no context of its own)\n")
    elseif(line MATCHES "${backend_only}")
      if(NOT in_backend)
        string(APPEND faults "src/${f}: ${line} (only src/platform names a system's headers)\n")
      endif()
    elseif(line MATCHES "\"([^\"]*/)?\\.\\.?/")
      # A path that climbs out of its own directory could reach any layer unseen.
      string(APPEND faults "src/${f}: ${line} (name headers from src/, as \"engine/Node.h\")\n")
    elseif(line MATCHES "\"[^\"/]*\"")
      string(APPEND faults "src/${f}: ${line} (name headers from src/, as \"engine/Node.h\")\n")
    elseif(line MATCHES "\"([^\"]+)\"")
      set(target "${CMAKE_MATCH_1}")
      set(ok FALSE)
      foreach(a IN LISTS allowed)
        covers("${a}" "${target}" hit)
        if(hit)
          set(ok TRUE)
        endif()
      endforeach()
      if(NOT ok)
        string(REPLACE ";" " " shown "${allowed}")
        string(APPEND faults "src/${f}: ${line} (it may include only: ${shown})\n")
      endif()
    endif()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "layering rules broken:\n${faults}")
endif()
