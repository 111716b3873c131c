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

# sweetshop_library(<folder> DEPS ...): one library per src/ folder, every .cpp in it.
function(sweetshop_library folder)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    # A folder whose code is still all in headers.
    add_library(sweetshop_${folder} INTERFACE)
    target_include_directories(sweetshop_${folder} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(sweetshop_${folder} INTERFACE sweetshop_options ${ARG_DEPS})
    add_library(sweetshop::${folder} ALIAS sweetshop_${folder})
    return()
  endif()
  add_library(sweetshop_${folder} STATIC ${sources})
  add_library(sweetshop::${folder} ALIAS sweetshop_${folder})
  target_include_directories(sweetshop_${folder} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(sweetshop_${folder} PUBLIC sweetshop_options ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# The game's own folders call each other in circles (machines and workers, tables and the
# cleaner), as the game's rules do; they link as one group of static libraries above the
# framework. Headers still keep to one concept per file.
function(sweetshop_link_game_group)
  set(group)
  foreach(folder ${ARGN})
    if(TARGET sweetshop_${folder})
      get_target_property(kind sweetshop_${folder} TYPE)
      if(kind STREQUAL "STATIC_LIBRARY")
        list(APPEND group sweetshop_${folder})
      endif()
    endif()
  endforeach()
  foreach(target ${group})
    set(others ${group})
    list(REMOVE_ITEM others ${target})
    if(others)
      target_link_libraries(${target} PUBLIC ${others})
    endif()
  endforeach()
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
