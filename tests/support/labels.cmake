# Test labels: `fast` for programs that test in-process, `process` for those that run the real
# programs (client, relay, API server), and `slow` beside either for cases over 10 s on a quiet
# machine. `scripts/test.sh --fast` runs `fast` without `slow`; CI runs everything.

# rf_slow_cases(TARGET LABEL CASE...): labels the named cases of TARGET "LABEL;slow". CTest runs
# the written file after it has listed TARGET's cases.
function(rf_slow_cases target label)
  set(text "")
  foreach(c IN LISTS ARGN)
    string(APPEND text "list(FIND ${target}_TESTS \"${c}\" at)\n"
                       "if(NOT at EQUAL -1)\n"
                       "  set_tests_properties(\"${c}\" PROPERTIES LABELS \"${label};slow\")\n"
                       "endif()\n")
  endforeach()
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_slow.cmake)
  file(WRITE ${file} "${text}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()
