# Removes what `cmake --install` installed, as it listed it in the build directory's
# install_manifest.txt, then the game's own directories that are left empty: those named
# dropline and those below them (<prefix>/share/dropline/data, <prefix>/share/doc/dropline).
#
#   cmake -DMANIFEST=BUILD/install_manifest.txt -P packaging/uninstall.cmake   (make uninstall)
#
# The player's drive ($XDG_DATA_HOME/dropline, ~/.local/share/dropline) is never touched: the
# install puts nothing there but the data directory, which a ~/.local install has inside it, and
# a file of a manifest written by an earlier version, which installed the pictures into the
# drive itself, is kept and named. So is a file that a Debian package owns: earlier versions'
# `make package` left the manifest of CPack's staging install, which lists the package's paths
# under /usr, in place of the user's.
cmake_minimum_required(VERSION 3.25)
if(NOT DEFINED MANIFEST)
  message(FATAL_ERROR "Say which manifest: "
          "cmake -DMANIFEST=BUILD/install_manifest.txt -P ${CMAKE_CURRENT_LIST_FILE}")
endif()
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "Nothing to uninstall: ${MANIFEST} is missing (cmake --install writes it)")
endif()

# The player's drive, chosen as the game chooses it.
set(drive "")
if(IS_ABSOLUTE "$ENV{XDG_DATA_HOME}")
  set(drive "$ENV{XDG_DATA_HOME}/dropline")
elseif(IS_ABSOLUTE "$ENV{HOME}")
  set(drive "$ENV{HOME}/.local/share/dropline")
endif()
if(drive)
  cmake_path(SET drive NORMALIZE "${drive}")
  string(REGEX REPLACE "/$" "" drive "${drive}")
endif()

function(dropline_is_below path dir out)
  cmake_path(IS_PREFIX dir "${path}" NORMALIZE below)
  if(below AND NOT path STREQUAL dir)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

file(STRINGS "${MANIFEST}" installed)

set(owned "")
find_program(DPKG_QUERY dpkg-query)
if(DPKG_QUERY)
  set(present "")
  foreach(file IN LISTS installed)
    if(EXISTS "${file}")
      list(APPEND present "${file}")
    endif()
  endforeach()
  if(present)
    # "package[, package...]: path" for each file a package owns; files no package owns only
    # make it complain on standard error.
    execute_process(COMMAND ${DPKG_QUERY} -S ${present} OUTPUT_VARIABLE owners ERROR_QUIET
                    RESULT_VARIABLE ignored)
    string(REGEX MATCHALL "[^\n]+" owners "${owners}")
    foreach(line IN LISTS owners)
      if(NOT line MATCHES "^diversion " AND line MATCHES "^[^/]*: (/.*)$")
        list(APPEND owned "${CMAKE_MATCH_1}")
      endif()
    endforeach()
  endif()
endif()
set(emptied "")
set(removed 0)
foreach(file IN LISTS installed)
  if(file STREQUAL "")
    continue()
  endif()
  if(drive)
    dropline_is_below("${file}" "${drive}" in_drive)
    dropline_is_below("${file}" "${drive}/data" in_data)
    if(in_drive AND NOT in_data)
      message(STATUS "Kept, on the player's drive: ${file}")
      continue()
    endif()
  endif()
  if("${file}" IN_LIST owned)
    message(STATUS "Kept, a Debian package's: ${file}")
    continue()
  endif()
  if(EXISTS "${file}" OR IS_SYMLINK "${file}")
    message(STATUS "Removing: ${file}")
    file(REMOVE "${file}")
    math(EXPR removed "${removed} + 1")
  endif()
  # The game's own directories above it, up to the nearest one named dropline.
  cmake_path(GET file PARENT_PATH dir)
  set(own "")
  set(above "${dir}")
  while(NOT above STREQUAL "/" AND NOT above STREQUAL "")
    set(own "${own};${above}")
    cmake_path(GET above FILENAME name)
    if(name STREQUAL "dropline")
      list(APPEND emptied ${own})
      break()
    endif()
    cmake_path(GET above PARENT_PATH above)
  endwhile()
endforeach()

# Deepest first; rmdir leaves a directory that still holds anything.
list(REMOVE_DUPLICATES emptied)
list(REMOVE_ITEM emptied "")
list(SORT emptied ORDER DESCENDING)
foreach(dir IN LISTS emptied)
  if(IS_DIRECTORY "${dir}")
    execute_process(COMMAND rmdir -- "${dir}" RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
    if(status EQUAL 0)
      message(STATUS "Removing: ${dir}/")
    endif()
  endif()
endforeach()
message(STATUS "Removed ${removed} installed files")
