# Run by CPack on the staged files before it makes the Debian package: Debian keeps the games
# themselves in /usr/games (their data stays in /usr/share/dropline/data, which the game finds
# from its own place, one directory below /usr as in bin/), and the launcher entry and the
# user unit of drex-host watch say so (the unit in /usr/lib/systemd/user, as Debian keeps them). The
# games are stripped as Debian strips a program (dh_strip), their .comment and .note sections
# (the compiler's version) taken out too, and lintian reads the package's overrides from
# /usr/share/lintian/overrides/dropline. packaging/CMakeLists.txt passes CPACK_DROPLINE_STRIP and
# CPACK_DROPLINE_LINTIAN_OVERRIDES.
set(staged ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr)
if(NOT EXISTS ${staged}/bin/dropline)
  message(FATAL_ERROR "debian-layout: ${staged}/bin/dropline is missing")
endif()
file(MAKE_DIRECTORY ${staged}/games)
file(RENAME ${staged}/bin/dropline ${staged}/games/dropline)
# The host stand-in stays beside the game it runs.
file(RENAME ${staged}/bin/drex-host ${staged}/games/drex-host)
file(REMOVE_RECURSE ${staged}/bin)

set(launcher ${staged}/share/applications/dropline.desktop)
file(READ ${launcher} entry)
string(FIND "${entry}" "\nExec=/usr/bin/dropline\n" at)
if(at EQUAL -1)
  message(FATAL_ERROR "debian-layout: ${launcher} does not start /usr/bin/dropline")
endif()
string(REPLACE "\nExec=/usr/bin/dropline\n" "\nExec=/usr/games/dropline\n" entry "${entry}")
file(WRITE ${launcher} "${entry}")

# The user unit starts the host from there too, and lies where Debian keeps user units.
set(unit_name drex-host-watch@.service)
file(READ ${staged}/share/systemd/user/${unit_name} unit)
string(FIND "${unit}" "\nExecStart=/usr/bin/drex-host watch %f\n" at)
if(at EQUAL -1)
  message(FATAL_ERROR "debian-layout: ${unit_name} does not start /usr/bin/drex-host")
endif()
string(REPLACE "\nExecStart=/usr/bin/drex-host watch %f\n" "\nExecStart=/usr/games/drex-host watch %f\n"
       unit "${unit}")
file(MAKE_DIRECTORY ${staged}/lib/systemd/user)
file(WRITE ${staged}/lib/systemd/user/${unit_name} "${unit}")
file(REMOVE_RECURSE ${staged}/share/systemd)

execute_process(
  COMMAND ${CPACK_DROPLINE_STRIP} --remove-section=.comment --remove-section=.note
          ${staged}/games/dropline ${staged}/games/drex-host
  COMMAND_ERROR_IS_FATAL ANY)

file(MAKE_DIRECTORY ${staged}/share/lintian/overrides)
file(COPY_FILE ${CPACK_DROPLINE_LINTIAN_OVERRIDES} ${staged}/share/lintian/overrides/dropline)
