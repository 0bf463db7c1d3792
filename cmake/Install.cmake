# Install rules of the desktop game, in the standard layout (GNUInstallDirs). A distribution may
# move the pieces (for example -DCMAKE_INSTALL_BINDIR=games -DCMAKE_INSTALL_DATADIR=share/games):
# the executable finds its data through the path from its own directory to the data directory,
# so a relocated or DESTDIR'd prefix works and no absolute path is built in. The desktop entry, the
# icons and the metainfo stay under the data root (share/), where desktops look for them, wherever
# the game's own data goes.
include(GNUInstallDirs)

if(NOT TARGET zorvane)
  return()
endif()

# The project has no home page yet: these use the reserved example.org domain until it has one.
set(ZORVANE_APP_ID "org.example.zorvane" CACHE STRING "AppStream id (reverse domain name)")
set(ZORVANE_HOMEPAGE "https://zorvane.example.org" CACHE STRING "Home page; the screenshots are under docs/ there")

set(ZORVANE_INSTALL_DATA "${CMAKE_INSTALL_DATADIR}/zorvane")
file(RELATIVE_PATH ZORVANE_DATA_FROM_BIN "${CMAKE_INSTALL_FULL_BINDIR}" "${CMAKE_INSTALL_FULL_DATADIR}/zorvane")
target_compile_definitions(zorvane PRIVATE ZORVANE_DATA_FROM_BIN="${ZORVANE_DATA_FROM_BIN}")
target_compile_definitions(zorvane_cli PRIVATE ZORVANE_VERSION="${PROJECT_VERSION}")

# Run from the build tree, the executable finds the source's resources through this link beside it.
add_custom_command(TARGET zorvane POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E create_symlink "${ZORVANE_RESOURCE_DIR}" "$<TARGET_FILE_DIR:zorvane>/resources"
  VERBATIM)

# A distribution that ships DejaVu Sans (Debian's fonts-dejavu-core) links the game's font to it
# instead of installing a second copy; the copy stays the default, so a plain install is whole.
option(ZORVANE_SYSTEM_FONT "Install a link to the system's DejaVu Sans instead of the game's copy" OFF)
set(ZORVANE_SYSTEM_FONT_FILE "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf" CACHE FILEPATH
  "The system's DejaVu Sans that ZORVANE_SYSTEM_FONT links to")

# Every directory the install may create, so the list of installed files can name those that did
# not exist before (the uninstall removes them when they are empty again, and no other).
set(ZORVANE_INSTALL_DIRS)
function(zorvane_install_dirs)
  foreach(dir ${ARGN})
    while(NOT dir STREQUAL "" AND NOT dir STREQUAL "." AND NOT IS_ABSOLUTE "${dir}")
      list(APPEND ZORVANE_INSTALL_DIRS "${dir}")
      get_filename_component(dir "${dir}" DIRECTORY)
    endwhile()
  endforeach()
  set(ZORVANE_INSTALL_DIRS ${ZORVANE_INSTALL_DIRS} PARENT_SCOPE)
endfunction()
# The directories under a source tree, each as it is installed under `to`.
function(zorvane_subdirs out from to)
  file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE "${from}" "${from}/*")
  set(dirs)
  foreach(entry ${entries})
    if(IS_DIRECTORY "${from}/${entry}")
      list(APPEND dirs "${to}/${entry}")
    endif()
  endforeach()
  set(${out} ${dirs} PARENT_SCOPE)
endfunction()
zorvane_subdirs(ZORVANE_RESOURCE_DIRS "${ZORVANE_RESOURCE_DIR}" "${ZORVANE_INSTALL_DATA}")
zorvane_subdirs(ZORVANE_ICON_DIRS "${PROJECT_SOURCE_DIR}/dist/icons/hicolor" "${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor")
zorvane_install_dirs("${CMAKE_INSTALL_BINDIR}" "${ZORVANE_INSTALL_DATA}" ${ZORVANE_RESOURCE_DIRS}
  ${ZORVANE_ICON_DIRS} "${CMAKE_INSTALL_DATAROOTDIR}/applications" "${CMAKE_INSTALL_DATAROOTDIR}/metainfo"
  "${CMAKE_INSTALL_MANDIR}/man6" "${CMAKE_INSTALL_DOCDIR}")
list(REMOVE_DUPLICATES ZORVANE_INSTALL_DIRS)
set(ZORVANE_INSTALLED_LIST "${CMAKE_INSTALL_DOCDIR}/installed-files")
install(CODE "set(ZORVANE_INSTALL_DIRS \"${ZORVANE_INSTALL_DIRS}\")
  set(ZORVANE_INSTALLED_LIST \"${ZORVANE_INSTALLED_LIST}\")
  include(\"${PROJECT_SOURCE_DIR}/cmake/InstalledFiles.cmake\")
  zorvane_note_new_dirs()")

install(TARGETS zorvane RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
if(ZORVANE_SYSTEM_FONT)
  install(DIRECTORY "${ZORVANE_RESOURCE_DIR}/" DESTINATION "${ZORVANE_INSTALL_DATA}"
    PATTERN "README.md" EXCLUDE PATTERN "fonts/DejaVuSans.*" EXCLUDE)
  install(CODE "zorvane_install_link(\"${ZORVANE_SYSTEM_FONT_FILE}\" \"${ZORVANE_INSTALL_DATA}/fonts/DejaVuSans.ttf\")")
else()
  install(DIRECTORY "${ZORVANE_RESOURCE_DIR}/" DESTINATION "${ZORVANE_INSTALL_DATA}"
    PATTERN "README.md" EXCLUDE)
endif()
install(FILES "${PROJECT_SOURCE_DIR}/dist/zorvane.desktop" DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/applications")
set(ZORVANE_METAINFO "${PROJECT_BINARY_DIR}/${ZORVANE_APP_ID}.metainfo.xml")
configure_file("${PROJECT_SOURCE_DIR}/dist/zorvane.metainfo.xml.in" "${ZORVANE_METAINFO}" @ONLY)
install(FILES "${ZORVANE_METAINFO}" DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/metainfo")
install(DIRECTORY "${PROJECT_SOURCE_DIR}/dist/icons/hicolor" DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/icons")
# The man page names the data directory of this layout (roff writes a hyphen as \-).
function(zorvane_roff out text)
  string(REPLACE "-" "\\-" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
zorvane_roff(ZORVANE_MAN_DATA "${CMAKE_INSTALL_FULL_DATADIR}/zorvane")
zorvane_roff(ZORVANE_MAN_DATA_RELATIVE "${ZORVANE_INSTALL_DATA}")
zorvane_roff(ZORVANE_MAN_BINDIR "${CMAKE_INSTALL_BINDIR}")
set(ZORVANE_MAN_PAGE "${PROJECT_BINARY_DIR}/zorvane.6")
configure_file("${PROJECT_SOURCE_DIR}/dist/zorvane.6.in" "${ZORVANE_MAN_PAGE}" @ONLY)
install(FILES "${ZORVANE_MAN_PAGE}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man6")
install(FILES "${PROJECT_SOURCE_DIR}/LICENSE" "${PROJECT_SOURCE_DIR}/LICENSE.assets"
  DESTINATION "${CMAKE_INSTALL_DOCDIR}")
# Last: the list of what this install put in place, beside the documentation, for an uninstall
# without the build tree (scripts/uninstall, make uninstall).
install(CODE "zorvane_write_installed_list()")

# The tests install into a scratch prefix and check the packaging files.
if(TARGET zorvane_tests)
  target_compile_definitions(zorvane_tests PRIVATE
    ZORVANE_CMAKE="${CMAKE_COMMAND}" ZORVANE_BUILD_DIR="${PROJECT_BINARY_DIR}"
    ZORVANE_VERSION="${PROJECT_VERSION}" ZORVANE_METAINFO="${ZORVANE_METAINFO}" ZORVANE_MAN_PAGE="${ZORVANE_MAN_PAGE}"
    ZORVANE_INSTALL_BINDIR="${CMAKE_INSTALL_BINDIR}" ZORVANE_INSTALL_DATADIR="${CMAKE_INSTALL_DATADIR}"
    ZORVANE_INSTALL_DATAROOTDIR="${CMAKE_INSTALL_DATAROOTDIR}" ZORVANE_INSTALL_MANDIR="${CMAKE_INSTALL_MANDIR}"
    ZORVANE_INSTALL_DOCDIR="${CMAKE_INSTALL_DOCDIR}" ZORVANE_CMAKE_GENERATOR="${CMAKE_GENERATOR}"
    ZORVANE_SYSTEM_FONT=$<BOOL:${ZORVANE_SYSTEM_FONT}> ZORVANE_SYSTEM_FONT_FILE="${ZORVANE_SYSTEM_FONT_FILE}")
  # The sanitizers record source file names in the program itself, for their reports.
  if(ZORVANE_SANITIZE)
    target_compile_definitions(zorvane_tests PRIVATE ZORVANE_SANITIZED=1)
  endif()
endif()
