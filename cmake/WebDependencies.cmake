# The WebAssembly build's libraries (scripts/build-web prepares them): Bullet and Recast/Detour
# compiled from Debian's sources into SWEETSHOP_WEB_PREFIX, and the header-only libraries
# through SWEETSHOP_WEB_INCLUDE, a folder that holds nothing but them. Nothing else of the
# machine's /usr/include is visible to the compiler.
set(SWEETSHOP_WEB_PREFIX "" CACHE PATH "Bullet and Recast/Detour built for WebAssembly")
set(SWEETSHOP_WEB_INCLUDE "" CACHE PATH "glm, nlohmann-json, fmt and stb headers")
if(NOT SWEETSHOP_WEB_PREFIX OR NOT SWEETSHOP_WEB_INCLUDE)
  message(FATAL_ERROR "the WebAssembly build is made by scripts/build-web")
endif()

# libc++ 14 has coroutines only under std::experimental; a small header maps the names.
add_library(sweetshop_web_compat INTERFACE)
target_include_directories(sweetshop_web_compat SYSTEM INTERFACE
  ${PROJECT_SOURCE_DIR}/src/web/compat ${SWEETSHOP_WEB_INCLUDE})
target_compile_definitions(sweetshop_web_compat INTERFACE FMT_HEADER_ONLY)
target_compile_options(sweetshop_web_compat INTERFACE -Wno-deprecated-experimental-coroutine)

foreach(name fmt::fmt nlohmann_json::nlohmann_json glm::glm)
  string(REPLACE "::" "_" target ${name})
  add_library(web_${target} INTERFACE)
  target_link_libraries(web_${target} INTERFACE sweetshop_web_compat)
  add_library(${name} ALIAS web_${target})
endforeach()

add_library(sweetshop_bullet INTERFACE)
target_include_directories(sweetshop_bullet SYSTEM INTERFACE ${SWEETSHOP_WEB_PREFIX}/include/bullet)
target_link_libraries(sweetshop_bullet INTERFACE
  ${SWEETSHOP_WEB_PREFIX}/lib/libBulletDynamics.a ${SWEETSHOP_WEB_PREFIX}/lib/libBulletCollision.a
  ${SWEETSHOP_WEB_PREFIX}/lib/libLinearMath.a)

add_library(sweetshop_recast INTERFACE)
target_include_directories(sweetshop_recast SYSTEM INTERFACE
  ${SWEETSHOP_WEB_PREFIX}/include/recastnavigation)
target_link_libraries(sweetshop_recast INTERFACE
  ${SWEETSHOP_WEB_PREFIX}/lib/libDetourTileCache.a ${SWEETSHOP_WEB_PREFIX}/lib/libDetourCrowd.a
  ${SWEETSHOP_WEB_PREFIX}/lib/libDetour.a ${SWEETSHOP_WEB_PREFIX}/lib/libRecast.a)

add_library(sweetshop_stb INTERFACE)
target_link_libraries(sweetshop_stb INTERFACE sweetshop_web_compat)

# The readers catch the JSON library's exceptions; emscripten turns catching off by default.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
