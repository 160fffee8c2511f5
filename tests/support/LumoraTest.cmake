# lumora_test(<name> SOURCES ... [LIBS ...] [LABELS ...] [RUN_IN command ...])
# Builds one QtTest binary that links the core and the test support, and registers it with CTest.
# RUN_IN names a command that runs the test binary (given as its last argument), such as a host.
# Tests find the built programs through the environment set here, never through fixed paths.
function(lumora_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS;RUN_IN" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE lumora_test_support ${T_LIBS})
  # The programs a test runs are built with it.
  foreach(program lumora lumora-app devrelay)
    if(TARGET ${program})
      add_dependencies(${name} ${program})
    endif()
  endforeach()
  add_test(NAME ${name} COMMAND ${T_RUN_IN} $<TARGET_FILE:${name}>)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "LUMORA_BIN=$<TARGET_FILE:lumora>;LUMORA_DEVRELAY=$<TARGET_FILE:devrelay>;LUMORA_SOURCE=${PROJECT_SOURCE_DIR};LUMORA_CODEX_ROOT=${PROJECT_SOURCE_DIR}/.cache/codex"
    LABELS "${T_LABELS}")
endfunction()
