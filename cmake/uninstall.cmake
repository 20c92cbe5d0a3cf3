# Removes what `make install` put under $DESTDIR$PREFIX, for `make uninstall`:
#
#   DESTDIR=... cmake -DBUILD=build -DPREFIX=/usr/local -P cmake/uninstall.cmake
#
# The install rules are the only list of what is installed, so they are run
# once more into a scratch folder to learn it; then each of those files is
# removed under $DESTDIR$PREFIX, and so is prask's own documentation folder
# once it is empty. With DESTDIR set (a staging folder), every folder left
# empty below DESTDIR goes too, so that the staging folder is empty again;
# without it the system's folders (bin, share/man/man1, ...) stay.
if(NOT BUILD OR NOT DEFINED PREFIX)
  message(FATAL_ERROR "usage: cmake -DBUILD=DIR -DPREFIX=PREFIX -P uninstall.cmake")
endif()
set(destdir "$ENV{DESTDIR}")
string(REGEX REPLACE "/+$" "" destdir "${destdir}")
string(REGEX REPLACE "/+$" "" prefix "${PREFIX}")

get_filename_component(scratch "${BUILD}/uninstall-list" ABSOLUTE)
file(REMOVE_RECURSE "${scratch}")
execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${scratch}
                        ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${prefix}"
                RESULT_VARIABLE listed OUTPUT_QUIET)
if(NOT listed EQUAL 0)
  message(FATAL_ERROR "could not list the installed files (is ${BUILD} built? make install builds it)")
endif()
file(GLOB_RECURSE installed RELATIVE "${scratch}" "${scratch}/*")
file(REMOVE_RECURSE "${scratch}")

foreach(path ${installed})
  set(target "${destdir}/${path}")
  if(EXISTS "${target}" OR IS_SYMLINK "${target}")
    message(STATUS "Removing: ${target}")
    file(REMOVE "${target}")
  endif()
  # The folders that now stand empty, from the file's own upwards.
  get_filename_component(dir "${target}" DIRECTORY)
  while(NOT dir STREQUAL "" AND NOT dir STREQUAL "/" AND NOT dir STREQUAL "${destdir}")
    file(GLOB left "${dir}/*" "${dir}/.*")
    if(left OR NOT IS_DIRECTORY "${dir}")
      break()
    endif()
    get_filename_component(name "${dir}" NAME)
    if(destdir STREQUAL "" AND NOT (name STREQUAL "prask" AND dir MATCHES "/share/doc/prask$"))
      break()
    endif()
    message(STATUS "Removing: ${dir}/")
    file(REMOVE_RECURSE "${dir}")
    get_filename_component(dir "${dir}" DIRECTORY)
  endwhile()
endforeach()
