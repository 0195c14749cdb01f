# Installation where a Debian system keeps games, and the .deb built from it.
# Included at the end of the top CMakeLists.txt, so that every program is known.
# A Debian system keeps games in /usr/games: /usr unless a prefix is given.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
  set(CMAKE_INSTALL_PREFIX "/usr" CACHE PATH "Install prefix" FORCE)
endif()
include(GNUInstallDirs)

set(JP_INSTALL_GAMESDIR "games" CACHE STRING "Where the programs go, under the prefix")
set(JP_DOCDIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/jackpotr")
# 0755 folders also under a wider umask (002); a narrower one still narrows
# them, so tools/package.sh builds the package under umask 022.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The programs, the door and those the sysop runs beside it.
install(TARGETS ${jp_programs} RUNTIME DESTINATION "${JP_INSTALL_GAMESDIR}")

# The door server's service, off until the sysop turns it on (no package
# script enables it).
if(TARGET jpserve)
  install(FILES packaging/jpserve.service DESTINATION "lib/systemd/system")
endif()

# Manual pages: every man/*.6, compressed as Debian keeps them.
file(GLOB jp_man_pages CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/man/*.6")
set(jp_man_archives)
foreach(page ${jp_man_pages})
  get_filename_component(name "${page}" NAME)
  set(archive "${CMAKE_CURRENT_BINARY_DIR}/man/${name}.gz")
  add_custom_command(OUTPUT "${archive}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/man"
    COMMAND sh -c "gzip -9n -c \"$1\" > \"$2\"" sh "${page}" "${archive}"
    DEPENDS "${page}" VERBATIM)
  list(APPEND jp_man_archives "${archive}")
endforeach()
add_custom_target(man_pages ALL DEPENDS ${jp_man_archives})
install(FILES ${jp_man_archives} DESTINATION "${CMAKE_INSTALL_MANDIR}/man6")

# The sysop's documents: the install guide and the pages it links. The
# source tree's README.md is the developer's and stays out.
install(FILES docs/INSTALL.md docs/JPSCORES.md docs/HALL_OF_FAME.md packaging/copyright DESTINATION "${JP_DOCDIR}")
install(FILES docs/examples/door/README docs/examples/door/run-jackpotr.sh docs/examples/door/install-xtrn.ini
              docs/examples/door/door32.sys docs/examples/door/logrotate
        DESTINATION "${JP_DOCDIR}/examples/door")
# The door server's example settings, and what a board offering the hosted
# game takes from here.
install(FILES docs/examples/serve/JPSERVE.CFG docs/examples/serve/jackpotter-session
              docs/examples/serve/jackpotter-hosted.js docs/examples/serve/jackpotter-hosted.sh
        DESTINATION "${JP_DOCDIR}/examples/serve")

# What only the Debian package carries.
set(jp_changelog "${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian.gz")
add_custom_command(OUTPUT "${jp_changelog}"
  COMMAND sh -c "gzip -9n -c \"$1\" > \"$2\"" sh "${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog" "${jp_changelog}"
  DEPENDS packaging/changelog VERBATIM)
add_custom_target(debian_changelog ALL DEPENDS "${jp_changelog}")
# All that the installation takes, for a package build that builds nothing else.
add_custom_target(package_files DEPENDS ${jp_programs} man_pages debian_changelog)
install(FILES "${jp_changelog}" DESTINATION "${JP_DOCDIR}" COMPONENT debian EXCLUDE_FROM_ALL)
# Where a sysop starts after dpkg -i; its paths are the package's.
install(FILES packaging/README.Debian DESTINATION "${JP_DOCDIR}" COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES packaging/lintian-overrides RENAME jackpotr
        DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides" COMPONENT debian EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "jackpotr")
set(CPACK_PACKAGE_VERSION "${JP_VERSION}")
if(JP_PACKAGE_REVISION)
  set(CPACK_DEBIAN_PACKAGE_RELEASE "${JP_PACKAGE_REVISION}")
endif()
# The project, not a person, looks after the package.
set(CPACK_PACKAGE_CONTACT "Jackpotter! project <dev@jackpotter.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "five-reel slot machine door for bulletin-board systems")
set(CPACK_PACKAGE_DESCRIPTION
"Jackpotter! is a slot machine that a BBS starts as a door for each caller.
Callers bet on spins of five reels, chase a progressive super jackpot and
compete on a weekly scoreboard shared by all nodes; the game rewrites ANSI and
plain text scoreboard bulletins after every visit. It talks to the caller on
standard input and output, an inherited telnet socket or a serial line, and
reads the common drop files (DOOR32.SYS, DOOR.SYS, DORINFOn.DEF, PCBOARD.SYS,
CALLINFO.BBS, SFDOORS.DAT).
.
The package holds six programs:
 * jackpotr, the door;
 * jpsetup, the setup utility that writes the door's configuration and
   prepares a door directory;
 * jpwatch, the sysop's live view of the visits in play, with the sysop keys;
 * jpscores, the scoreboard as a web page or as JSON for the BBS's web site;
 * jpleague, a league between boards whose results travel by FTN mail;
 * jpserve, a door server that hosts the game for other boards over rlogin,
   one scoreboard for the callers of all (its service is off until the
   sysop turns it on).
")
# The line end above keeps the last bullet's indent: CPack strips the last
# line of a description that does not end in one.
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "games")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "binkd")  # the mailer that carries jpleague's files
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# CPack labels a package with the build machine's architecture; a cross build's
# is the compiler's target, named at packaging time (packaging/cross-arch.cmake).
if(CMAKE_CROSSCOMPILING)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpmachine
                  OUTPUT_VARIABLE CPACK_JP_TARGET OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_CURRENT_SOURCE_DIR}/packaging/cross-arch.cmake")
endif()
set(CPACK_COMPONENTS_ALL Unspecified debian)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_DEB_COMPONENT_INSTALL ON)
include(CPack)
