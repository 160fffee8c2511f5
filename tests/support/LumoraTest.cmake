# lumora_test(<name> SOURCES ... [LIBS ...] [LABELS ...] [WRAP command ...])
# Builds one QtTest binary that links the core and the test support, and registers it with CTest.
# Tests find the built programs through the environment set here, never through fixed paths.
# WRAP runs the test binary through a command (one that sets up a host for it first).
function(lumora_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS;WRAP" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE lumora_test_support ${T_LIBS})
  # The programs a test runs are built with it.
  foreach(program lumora lumora-app devrelay)
    if(TARGET ${program})
      add_dependencies(${name} ${program})
    endif()
  endforeach()
  if(T_WRAP)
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
endfunction()
