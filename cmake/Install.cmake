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

install(TARGETS zorvane RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(DIRECTORY "${ZORVANE_RESOURCE_DIR}/" DESTINATION "${ZORVANE_INSTALL_DATA}"
  PATTERN "README.md" EXCLUDE)
install(FILES "${PROJECT_SOURCE_DIR}/dist/zorvane.desktop" DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/applications")
set(ZORVANE_METAINFO "${PROJECT_BINARY_DIR}/${ZORVANE_APP_ID}.metainfo.xml")
configure_file("${PROJECT_SOURCE_DIR}/dist/zorvane.metainfo.xml.in" "${ZORVANE_METAINFO}" @ONLY)
install(FILES "${ZORVANE_METAINFO}" DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/metainfo")
install(DIRECTORY "${PROJECT_SOURCE_DIR}/dist/icons/hicolor" DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/icons")
install(FILES "${PROJECT_SOURCE_DIR}/dist/zorvane.6" DESTINATION "${CMAKE_INSTALL_MANDIR}/man6")
install(FILES "${PROJECT_SOURCE_DIR}/LICENSE" "${PROJECT_SOURCE_DIR}/LICENSE.assets"
  DESTINATION "${CMAKE_INSTALL_DOCDIR}")

# The tests install into a scratch prefix and check the packaging files.
if(TARGET zorvane_tests)
  target_compile_definitions(zorvane_tests PRIVATE
    ZORVANE_CMAKE="${CMAKE_COMMAND}" ZORVANE_BUILD_DIR="${PROJECT_BINARY_DIR}"
    ZORVANE_VERSION="${PROJECT_VERSION}" ZORVANE_METAINFO="${ZORVANE_METAINFO}")
  # The sanitizers record source file names in the program itself, for their reports.
  if(ZORVANE_SANITIZE)
    target_compile_definitions(zorvane_tests PRIVATE ZORVANE_SANITIZED=1)
  endif()
endif()
