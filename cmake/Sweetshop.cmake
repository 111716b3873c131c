# Shared compile settings for our own targets.
add_library(sweetshop_options INTERFACE)
target_compile_options(sweetshop_options INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
  -Wold-style-cast -Wcast-align -Woverloaded-virtual -Wformat=2 -Wimplicit-fallthrough)
if(SWEETSHOP_WERROR)
  target_compile_options(sweetshop_options INTERFACE -Werror)
endif()
if(SWEETSHOP_SANITIZE)
  target_compile_options(sweetshop_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)
  target_link_options(sweetshop_options INTERFACE -fsanitize=address,undefined)
endif()

if(SWEETSHOP_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "SWEETSHOP_FUZZ needs clang (-DCMAKE_CXX_COMPILER=clang++); see scripts/fuzz")
  endif()
  # Coverage for libFuzzer in every library of ours; the fuzz targets link the fuzzer itself.
  # Clang 14 cannot emit the function-type check's prologue data beside the coverage counters
  # in coroutines ("Cannot represent a difference across sections"), so that one check is off.
  target_compile_options(sweetshop_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined
    -fno-sanitize=function -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(sweetshop_options INTERFACE -fsanitize=address,undefined)
endif()

# sweetshop_library(<name> [DIRS <dir>...] DEPS ... PRIVATE_DEPS ...): the static library
# sweetshop_<name> (alias sweetshop::<name>) from every .cpp of its folders (the current one by
# default). Headers are included from src/ ("engine/core/Scene.h", "shop/MoneyArea.h").
function(sweetshop_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS;PRIVATE_DEPS" ${ARGN})
  if(NOT ARG_DIRS)
    set(ARG_DIRS ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  set(sources)
  foreach(dir ${ARG_DIRS})
    file(GLOB dir_sources CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(APPEND sources ${dir_sources})
  endforeach()
  add_library(sweetshop_${name} STATIC ${sources})
  add_library(sweetshop::${name} ALIAS sweetshop_${name})
  target_include_directories(sweetshop_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(sweetshop_${name} PUBLIC sweetshop_options ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# sweetshop_test(<folder> DEPS ...): one GoogleTest binary per tests/ folder.
function(sweetshop_test folder)
  cmake_parse_arguments(ARG "" "TIMEOUT" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(test_${folder} ${sources})
  target_link_libraries(test_${folder} PRIVATE ${ARG_DEPS} sweetshop_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  include(GoogleTest)
  gtest_discover_tests(test_${folder} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "SWEETSHOP_ASSETS=${PROJECT_SOURCE_DIR}/assets")
endfunction()
