# lumora_watch_qml(<test>...)
# A warning of the program's own QML (a TypeError, a binding loop, an unknown property: any line
# that names one of its files by resource path) fails the test whose output carries it, whichever
# process of the test printed it. lumora_test() does this for its tests; a test registered with
# add_test() calls it itself.
set(LUMORA_QML_WARNING "qrc:/qt/qml/Lumora/[^ :]+[.]qml:[0-9]+")
function(lumora_watch_qml)
  set_tests_properties(${ARGN} PROPERTIES FAIL_REGULAR_EXPRESSION "${LUMORA_QML_WARNING}")
endfunction()

# lumora_test(<name> SOURCES ... [LIBS ...] [LABELS ...] [MOUNTS] [WRAP command ...])
# Builds one QtTest binary that links the core and the test support, and registers it with CTest.
# Tests find the built programs through the environment set here, never through fixed paths.
# MOUNTS runs the binary in a mount namespace of its own (tests/support/mounts.sh), for tests that
# mount file systems (tests/support/Disk.h): their mounts end with the process.
# WRAP runs the test binary through a command (one that sets up a host for it first).
function(lumora_test name)
  cmake_parse_arguments(T "MOUNTS" "TIMEOUT" "SOURCES;LIBS;LABELS;WRAP" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE lumora_test_support ${T_LIBS})
  # The programs a test runs are built with it.
  foreach(program lumora lumora-app devrelay)
    if(TARGET ${program})
      add_dependencies(${name} ${program})
    endif()
  endforeach()
  if(T_MOUNTS)
    add_dependencies(${name} lumora_full_disk)
    add_test(NAME ${name} COMMAND sh ${PROJECT_SOURCE_DIR}/tests/support/mounts.sh
      $<TARGET_FILE:lumora_full_disk> $<TARGET_FILE:${name}>)
  elseif(T_WRAP)
    add_test(NAME ${name} COMMAND ${T_WRAP} $<TARGET_FILE:${name}>)
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "LUMORA_BIN=$<TARGET_FILE:lumora>;LUMORA_DEVRELAY=$<TARGET_FILE:devrelay>;LUMORA_SOURCE=${PROJECT_SOURCE_DIR};LUMORA_CODEX_ROOT=${PROJECT_SOURCE_DIR}/.cache/codex"
    LABELS "${T_LABELS}")
  lumora_watch_qml(${name})
endfunction()
