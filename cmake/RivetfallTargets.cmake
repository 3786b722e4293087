# Helpers shared by every folder's CMakeLists.txt.

# Adds every direct child folder of DIR that holds a CMakeLists.txt, in name order.
function(rf_add_subdirectories dir)
  file(GLOB children CONFIGURE_DEPENDS LIST_DIRECTORIES true RELATIVE ${CMAKE_SOURCE_DIR}/${dir} ${CMAKE_SOURCE_DIR}/${dir}/*)
  list(SORT children)
  foreach(child ${children})
    if(EXISTS ${CMAKE_SOURCE_DIR}/${dir}/${child}/CMakeLists.txt)
      add_subdirectory(${CMAKE_SOURCE_DIR}/${dir}/${child} ${CMAKE_BINARY_DIR}/${dir}/${child})
    endif()
  endforeach()
endfunction()

# rf_include_root(OUT): the include root of the folder being configured, a directory in the build
# tree that holds only this folder under its own name (src/match -> <root>/match, src/engine/core
# -> <root>/engine/core, servers/api -> <root>/api). A target that puts this root on its include
# path sees the headers of its own folder and, through what it links, of those folders alone.
# A folder whose sub-folders are targets of their own (menus, net) is linked file by file so the
# sub-folders stay out.
function(rf_include_root out)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "^(src|servers)/" "" folder "${rel}")
  string(REPLACE "/" "." key "${folder}")
  set(root ${CMAKE_BINARY_DIR}/include/${key})
  set(${out} ${root} PARENT_SCOPE)
  get_property(done GLOBAL PROPERTY rf_include_root_${key})
  if(done)
    return()
  endif()
  set_property(GLOBAL PROPERTY rf_include_root_${key} TRUE)
  file(REMOVE_RECURSE ${root})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(GLOB entries CONFIGURE_DEPENDS LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*)
  set(whole TRUE)
  foreach(entry ${entries})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${entry}/CMakeLists.txt)
      set(whole FALSE)
    endif()
  endforeach()
  if(whole)
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
    return()
  endif()
  file(MAKE_DIRECTORY ${root}/${folder})
  foreach(entry ${entries})
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${entry}/CMakeLists.txt)
      file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${entry} ${root}/${folder}/${entry} SYMBOLIC)
    endif()
  endforeach()
endfunction()

# rf_library(NAME SOURCES ... DEPS ... PRIVATE_DEPS ...): a static library whose headers are
# included as "<folder>/<file>.h" through its folder's include root. DEPS names only the libraries
# its sources and headers include, all of them in lower layers (docs/architecture.md); the links
# that still run upward are listed in cmake/LayerDebt.cmake.
function(rf_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  rf_include_root(root)
  target_include_directories(${name} PUBLIC ${root})
  target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
endfunction()

# rf_layer_debt(TARGET DEPS ...): links of TARGET that run up or across the layer order, which
# today's include cycles still need. Called from cmake/LayerDebt.cmake only, once every target exists.
# An upward link closes a cycle of static libraries, which the linker must walk more than twice;
# the property goes with the last debt line of the target.
function(rf_layer_debt name)
  target_link_libraries(${name} PUBLIC ${ARGN})
  set_property(TARGET ${name} PROPERTY LINK_INTERFACE_MULTIPLICITY 4)
endfunction()

# rf_layer_debt_root(TARGET PUBLIC|PRIVATE FOLDER ...): the include roots of higher folders whose
# headers alone TARGET still includes, without linking their library: PUBLIC when its own headers
# include them, PRIVATE when only its sources do (or every target that includes the header already
# sees the folder). From cmake/LayerDebt.cmake only.
function(rf_layer_debt_root name scope)
  foreach(folder ${ARGN})
    string(REPLACE "/" "." key "${folder}")
    target_include_directories(${name} ${scope} ${CMAKE_BINARY_DIR}/include/${key})
  endforeach()
endfunction()

# rf_test(NAME SOURCES ... DEPS ... [ENVIRONMENT VAR=value ...] [LABELS ...] [TIMEOUT s]): a GoogleTest
# program whose cases CTest lists one by one.
function(rf_test name)
  cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;DEPS;LABELS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 120)
  endif()
  # The environment comes through `env` as the program's launcher: a list-valued ENVIRONMENT
  # property does not survive test discovery whole.
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
    "/usr/bin/env;RF_SOURCE_DIR=${CMAKE_SOURCE_DIR};RF_BIN_DIR=${CMAKE_BINARY_DIR}/bin;${A_ENVIRONMENT}")
  set(props TIMEOUT ${A_TIMEOUT})
  if(A_LABELS)
    list(APPEND props LABELS "${A_LABELS}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
endfunction()

# rf_bench(NAME SOURCES ... DEPS ...): a Google Benchmark program.
function(rf_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# rf_fuzz(NAME SOURCES ... DEPS ...): a libFuzzer target, run by the test command.
function(rf_fuzz name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  add_dependencies(fuzz_all ${name})
endfunction()
