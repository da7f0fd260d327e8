# Run by `cmake --install` (and so by CPack): installs the launcher entry with the installed
# game's full path in Exec, so that the desktop's menu starts it from any prefix, ~/.local
# included, without the bin directory on PATH, and the systemd user unit of drex-host watch with
# the installed host's full path in ExecStart. The entry's source says Exec=dropline, the unit's
# ExecStart=drex-host watch %f; the install rules set DROPLINE_LAUNCHER_SOURCE,
# DROPLINE_LAUNCHER_STAGED (where the written entry is kept in the build directory),
# DROPLINE_UNIT_SOURCE, DROPLINE_UNIT_STAGED, DROPLINE_INSTALL_BINDIR,
# DROPLINE_INSTALL_APPLICATIONS and DROPLINE_INSTALL_USER_UNITS (each relative to the prefix or
# absolute) before they include this script.

function(dropline_installed_dir dir out)
  if(IS_ABSOLUTE "${dir}")
    set(full "${dir}")
  else()
    set(full "${CMAKE_INSTALL_PREFIX}/${dir}")
  endif()
  cmake_path(SET full NORMALIZE "${full}")
  string(REGEX REPLACE "(.)/$" "\\1" full "${full}")
  set(${out} "${full}" PARENT_SCOPE)
endfunction()

# The path as one argument of Exec, as a desktop entry writes it (freedesktop.org): in double
# quotes when it holds a reserved character, with ", `, $ and \ escaped by a backslash inside
# them, % doubled; then each backslash doubled again, as in any string value of the file.
function(dropline_exec_argument path out)
  if(path MATCHES "[\n\r]")
    message(FATAL_ERROR
            "The launcher entry cannot name a program whose path holds a line end: ${path}")
  endif()
  set(argument "${path}")
  if(argument MATCHES "[ \t\"'\\\\><~|&;$*?#()`]")
    string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" argument "${argument}")
    set(argument "\"${argument}\"")
  endif()
  string(REPLACE "%" "%%" argument "${argument}")
  string(REPLACE "\\" "\\\\" argument "${argument}")
  set(${out} "${argument}" PARENT_SCOPE)
endfunction()

# The path as the program of a unit's ExecStart (systemd.service), % doubled (a specifier
# otherwise); in double quotes when it holds a space. systemd runs no program whose name holds a
# quote, a backslash or a "$" (it expands no variable there): such a path goes as an argument to
# /usr/bin/env, quoted with " and \ escaped by a backslash and "$" doubled.
function(dropline_unit_program path out)
  if(path MATCHES "[\n\r]")
    message(FATAL_ERROR "The user unit cannot name a program whose path holds a line end: ${path}")
  endif()
  string(REPLACE "%" "%%" program "${path}")
  if(path MATCHES "[\"'$\\\\]")
    string(REGEX REPLACE "([\"\\\\])" "\\\\\\1" program "${program}")
    string(REPLACE "$" "$$" program "${program}")
    set(program "/usr/bin/env \"${program}\"")
  elseif(path MATCHES "[ \t]")
    set(program "\"${program}\"")
  endif()
  set(${out} "${program}" PARENT_SCOPE)
endfunction()

# Writes `source` to `staged` with its whole line `line` replaced by `replacement`, and installs
# the staged file into `destination`. A source without that line is a fault of the build.
function(dropline_install_completed source staged line replacement destination)
  file(READ "${source}" text)
  string(FIND "${text}" "\n${line}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${source} has no line ${line} to complete")
  endif()
  string(REPLACE "\n${line}\n" "\n${replacement}\n" text "${text}")
  file(WRITE "${staged}" "${text}")
  file(INSTALL DESTINATION "${destination}" TYPE FILE FILES "${staged}")
  # file(INSTALL) lists what it installed in CMAKE_INSTALL_MANIFEST_FILES of this scope; the
  # manifest is written from the caller's.
  set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
endfunction()

dropline_installed_dir("${DROPLINE_INSTALL_BINDIR}" bindir)
dropline_installed_dir("${DROPLINE_INSTALL_APPLICATIONS}" applications)
dropline_exec_argument("${bindir}/dropline" exec)

dropline_install_completed("${DROPLINE_LAUNCHER_SOURCE}" "${DROPLINE_LAUNCHER_STAGED}"
                           "Exec=dropline" "Exec=${exec}" "${applications}")

dropline_installed_dir("${DROPLINE_INSTALL_USER_UNITS}" user_units)
dropline_unit_program("${bindir}/drex-host" program)
dropline_install_completed("${DROPLINE_UNIT_SOURCE}" "${DROPLINE_UNIT_STAGED}"
                           "ExecStart=drex-host watch %f" "ExecStart=${program} watch %f"
                           "${user_units}")
