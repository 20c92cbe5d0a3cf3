# The tests of the Windows program, built with the cross compiler and run
# under Wine (the toolchain file makes Wine the emulator that ctest uses).
# GoogleTest comes from its sources (Debian: googletest, libgtest-dev).
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${PRASK_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# GoogleTest is not held to this project's warnings.
set_target_properties(gtest gtest_main PROPERTIES COMPILE_OPTIONS "")
add_library(GTest::gtest ALIAS gtest)
add_library(GTest::gtest_main ALIAS gtest_main)

add_library(prask_testing STATIC
  testing/fake_environment.cc
  testing/fake_groups.cc
  testing/fakes.cc
  testing/memory_fs.cc)
target_link_libraries(prask_testing PUBLIC prask_ini GTest::gtest)
target_include_directories(prask_testing PUBLIC ${PROJECT_SOURCE_DIR})
target_compile_definitions(prask_testing PUBLIC PRASK_SOURCE_DIR="${PROJECT_SOURCE_DIR}")

add_library(prask_testing_ini STATIC testing/ini_edit.cc)
target_link_libraries(prask_testing_ini PUBLIC prask_testing prask_ini)

# One program per group, each one ctest entry (starting Wine once per test
# case would cost more than the tests); the tests that need POSIX calls or
# the POSIX test helpers stay with the POSIX build.
function(prask_win_tests name)
  cmake_parse_arguments(T "" "EXCLUDE" "LIBS;SOURCES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} prask_testing GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)
  if(T_EXCLUDE)
    add_test(NAME ${name} COMMAND ${name} --gtest_filter=-${T_EXCLUDE})
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT 300)
endfunction()

prask_win_tests(win_platform_tests LIBS prask_conditions SOURCES
  platform/scoped_platform_test.cc
  platform/text_lines_test.cc
  platform/win32_test.cc)

prask_win_tests(win_base_tests LIBS prask_conditions SOURCES
  base/file_rewrite_test.cc
  base/line_diff_test.cc
  base/old_content_test.cc
  base/text_test.cc
  conditions/bindery_test.cc
  conditions/condition_word_test.cc
  conditions/expand_test.cc
  conditions/membership_test.cc)

# A read failure after the open is made with /proc/self/mem, which Windows
# has not.
prask_win_tests(win_ini_tests LIBS prask_testing_ini
  EXCLUDE ReaderTest.FileThatCannotBeReadToItsEnd
  SOURCES
  ini/additions_test.cc
  ini/cmd_parser_test.cc
  ini/cmd_reader_test.cc
  ini/command_store_test.cc
  ini/corpus_test.cc
  ini/kept_run_test.cc
  ini/key_actions_test.cc
  ini/lookup_test.cc
  ini/numbered_keys_test.cc
  ini/pair_scan_test.cc
  ini/replacements_test.cc
  ini/search_index_test.cc
  ini/value_lists_test.cc)

prask_win_tests(win_progman_tests LIBS prask_progman SOURCES
  progman/corpus_test.cc
  progman/gri_to_grp_test.cc
  progman/grp_format_test.cc
  progman/grp_to_gri_test.cc)

# prask.exe itself, started as Windows starts programs; the profile API
# reads what it wrote.
prask_win_tests(win_exe_tests SOURCES windows/prask_exe_test.cc)
target_compile_definitions(win_exe_tests PRIVATE PRASK_EXE="$<TARGET_FILE:prask>")
add_dependencies(win_exe_tests prask)
