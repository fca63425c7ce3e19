# Build helpers shared by every area of the tree.
#
# An area is a static library of position-independent code, named vlx_<area>.
# The deliverables link the areas they are made of; a test program links only
# its own area and what that area needs, so one area builds and tests alone.

set(VLX_WARNINGS -Wall -Wextra -Werror)
# Values must come out the same on every build: no fused multiply-add
# contraction and never fast-math.
set(VLX_FLOATS -ffp-contract=off -fno-fast-math)

set(VLX_SAN_FLAGS "")
if(VLX_SANITIZE)
  # GCC's undefined-behaviour set leaves out float-to-integer conversions
  # that overflow (a NaN or a huge value cast to an integer): asked for by
  # name, and named again so that it stops the test as the rest do.
  set(VLX_SAN_FLAGS -fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer
      -fno-sanitize-recover=undefined,float-cast-overflow)
endif()
if(VLX_FUZZ)
  # The fuzz build compiles everything with clang, coverage-instrumented.
  set(VLX_SAN_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
endif()

# The source the resource compiler writes for a module. Every module with
# resources exports its directory under one name, and each module's handle
# finds its own with dlsym; the address sanitizer takes one name in two
# modules (the program and libRuxEditor.so) for an ODR fault, so this data
# alone is left uninstrumented.
function(vlx_resource_source file)
  if(VLX_SANITIZE OR VLX_FUZZ)
    set_source_files_properties(${file} PROPERTIES COMPILE_OPTIONS -fno-sanitize=address)
  endif()
endfunction()

function(vlx_code_flags target)
  target_compile_options(${target} PRIVATE ${VLX_WARNINGS} ${VLX_FLOATS} ${VLX_SAN_FLAGS})
  target_link_options(${target} PRIVATE ${VLX_SAN_FLAGS})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include)
endfunction()

# vlx_area(NAME <area> [SOURCES ...] [DEPS ...]): declares vlx_<area>. More
# sources may be added later with target_sources(vlx_<area> PRIVATE ...).
function(vlx_area)
  cmake_parse_arguments(A "" "NAME" "SOURCES;DEPS" ${ARGN})
  add_library(vlx_${A_NAME} STATIC ${A_SOURCES})
  vlx_code_flags(vlx_${A_NAME})
  if(A_DEPS)
    target_link_libraries(vlx_${A_NAME} PUBLIC ${A_DEPS})
  endif()
  set_property(GLOBAL APPEND PROPERTY VLX_AREAS vlx_${A_NAME})
endfunction()

# The areas that DEPS name and every area they need in turn, in the order
# first met.
function(vlx_area_closure out)
  set(todo ${ARGN})
  set(seen "")
  while(todo)
    list(POP_FRONT todo dep)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" dep "${dep}")
    if(NOT dep MATCHES "^vlx_" OR NOT TARGET ${dep} OR dep IN_LIST seen)
      continue()
    endif()
    get_target_property(type ${dep} TYPE)
    if(NOT type STREQUAL "STATIC_LIBRARY")
      continue()
    endif()
    list(APPEND seen ${dep})
    get_target_property(next ${dep} INTERFACE_LINK_LIBRARIES)
    if(next)
      list(APPEND todo ${next})
    endif()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Links a program with its areas as libvlxapi.so is linked: each area taken
# whole, so that a program binds the same definitions as the shipped
# library (a weak stand-in never wins over a real body that merely sat in
# an archive member nothing else pulled in).
# The animation engine and the message loop call the key-frame editor's
# exports, which the program finds in libRuxEditor.so; a program made of
# those areas takes the editor's archive the same way.
function(vlx_link_areas target)
  vlx_area_closure(areas ${ARGN})
  if(TARGET vlx_ruxeditor AND (vlx_anim IN_LIST areas OR vlx_ui IN_LIST areas))
    list(APPEND areas vlx_ruxeditor vlx_mfc)
  endif()
  target_link_libraries(${target} PRIVATE -Wl,--whole-archive ${areas} -Wl,--no-whole-archive ${ARGN})
endfunction()

# A program made of areas starts with the shell-services table installed,
# as the real program does first thing: the shell's own table when core/ui
# is among its areas, else the defaults (tests/common/shellstart.cpp).
function(vlx_shell_start target)
  vlx_area_closure(areas ${ARGN})
  if(NOT vlx_base IN_LIST areas)
    return()
  endif()
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/common/shellstart.cpp)
  if(vlx_ui IN_LIST areas)
    target_compile_definitions(${target} PRIVATE VLX_SHELL_START_UI=1)
  endif()
endfunction()

# A program that can read scene files (it links the scene area and the
# start-up that knows every area) registers the chunk handlers before its
# main, as the program's start-up does.
function(vlx_chunks_start target)
  vlx_area_closure(areas ${ARGN})
  if(vlx_scene IN_LIST areas AND vlx_app IN_LIST areas)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/common/chunks.cpp)
  endif()
endfunction()

# vlx_test(NAME <name> SOURCES ... [DEPS ...] [LABELS ...] [ENV ...]
# [NO_SHELL_START]): one GoogleTest program, registered with CTest. Tests
# run headless. NO_SHELL_START: the program starts without the shell's
# table installed.
find_package(GTest REQUIRED)
include(GoogleTest)
function(vlx_test)
  cmake_parse_arguments(T "NO_SHELL_START" "NAME;TIMEOUT" "SOURCES;DEPS;LABELS;ENV" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  vlx_code_flags(${T_NAME})
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  vlx_link_areas(${T_NAME} ${T_DEPS})
  if(NOT T_NO_SHELL_START)
    vlx_shell_start(${T_NAME} ${T_DEPS})
  endif()
  vlx_chunks_start(${T_NAME} ${T_DEPS})
  target_link_libraries(${T_NAME} PRIVATE GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${T_NAME} PRIVATE
    VLX_SOURCE_DIR="${PROJECT_SOURCE_DIR}" VLX_BINARY_DIR="${CMAKE_BINARY_DIR}"
    VLX_PROGRAM_DIR="${VLX_PROGRAM_DIR}")
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  # The instrumented Debug build runs several times slower (the CGAL checks
  # of the Boolean tests take over four minutes there).
  if(VLX_SANITIZE)
    math(EXPR T_TIMEOUT "${T_TIMEOUT} * 3")
  endif()
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  # Each test program has a runtime folder of its own, so the program's DDE
  # service of one never answers another running at the same time.
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/run/${T_NAME})
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "VOXLANE_HEADLESS=1;XDG_RUNTIME_DIR=${CMAKE_BINARY_DIR}/run/${T_NAME};${T_ENV}"
    LABELS "${T_LABELS}")
endfunction()

# Adds every folder below DIR (at any depth) that has a CMakeLists.txt, in
# path order, so a parent area comes before the folders that add to it and a
# new area needs no edit of a shared file. Such CMakeLists never call
# add_subdirectory themselves.
function(vlx_add_tree dir)
  file(GLOB_RECURSE lists CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/${dir}
       ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*/CMakeLists.txt)
  list(SORT lists)
  foreach(l IN LISTS lists)
    get_filename_component(d ${l} DIRECTORY)
    add_subdirectory(${dir}/${d} ${CMAKE_CURRENT_BINARY_DIR}/${dir}/${d})
  endforeach()
endfunction()

# Adds every direct sub-folder of DIR that has a CMakeLists.txt, in name
# order, so a new area needs no edit of a shared file.
function(vlx_add_children dir)
  if(NOT IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
    return()
  endif()
  file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/${dir}
       ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/${child}/CMakeLists.txt)
      add_subdirectory(${dir}/${child})
    endif()
  endforeach()
endfunction()

# vlx_fuzz(NAME <name> SOURCES ... [DEPS ...] CORPUS <folder>): a libFuzzer
# target, built only in the fuzz build (VLX_FUZZ=ON, clang). CTest runs it
# once over every file of its seed corpus; `make fuzz` runs it for longer.
if(VLX_FUZZ AND NOT TARGET fuzz)
  add_custom_target(fuzz)
endif()
function(vlx_fuzz)
  cmake_parse_arguments(F "" "NAME;CORPUS" "SOURCES;DEPS" ${ARGN})
  if(NOT VLX_FUZZ)
    return()
  endif()
  add_executable(${F_NAME} ${F_SOURCES})
  vlx_code_flags(${F_NAME})
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer,address,undefined)
  set_target_properties(${F_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  vlx_link_areas(${F_NAME} ${F_DEPS})
  vlx_shell_start(${F_NAME} ${F_DEPS})
  vlx_chunks_start(${F_NAME} ${F_DEPS})
  add_dependencies(fuzz ${F_NAME})
  add_test(NAME ${F_NAME} COMMAND ${F_NAME} -runs=0 ${F_CORPUS})
  # Undefined behaviour in a seed fails the run as a crash does.
  set_tests_properties(${F_NAME} PROPERTIES LABELS fuzz TIMEOUT 600
    ENVIRONMENT "VOXLANE_HEADLESS=1;UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1")
  set_property(GLOBAL APPEND PROPERTY VLX_FUZZERS "${F_NAME}|${F_CORPUS}")
endfunction()
