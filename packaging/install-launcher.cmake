# Run by `cmake --install` (and so by CPack): installs the launcher entry with the installed
# game's full path in Exec, so that the desktop's menu starts it from any prefix, ~/.local
# included, without the bin directory on PATH. The entry's source says Exec=dropline; the
# install rules set DROPLINE_LAUNCHER_SOURCE, DROPLINE_LAUNCHER_STAGED (where the written entry
# is kept in the build directory), DROPLINE_INSTALL_BINDIR and DROPLINE_INSTALL_APPLICATIONS
# (each relative to the prefix or absolute) before they include this script.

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

dropline_installed_dir("${DROPLINE_INSTALL_BINDIR}" bindir)
dropline_installed_dir("${DROPLINE_INSTALL_APPLICATIONS}" applications)
dropline_exec_argument("${bindir}/dropline" exec)

file(READ "${DROPLINE_LAUNCHER_SOURCE}" entry)
string(FIND "${entry}" "\nExec=dropline\n" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${DROPLINE_LAUNCHER_SOURCE} has no line Exec=dropline to complete")
endif()
string(REPLACE "\nExec=dropline\n" "\nExec=${exec}\n" entry "${entry}")
file(WRITE "${DROPLINE_LAUNCHER_STAGED}" "${entry}")
file(INSTALL DESTINATION "${applications}" TYPE FILE FILES "${DROPLINE_LAUNCHER_STAGED}")
