# The browser build (emcmake cmake --preset web; scripts/web does it all): the engine without the
# inspector, the game and the app, linked against Bullet, SDL2 and SDL2_mixer built for the browser
# in PRISMGUN_WEB_PREFIX, with the header-only libraries taken from the system's include folder.
set(PRISMGUN_WEB_PREFIX "${CMAKE_SOURCE_DIR}/build-web/deps/prefix" CACHE PATH "Bullet, SDL2 and SDL2_mixer for the browser")
set(PRISMGUN_WEB_FONT /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)

# Only the header-only libraries of /usr/include, each through its own link: the rest of that folder
# is the desktop's C library.
set(sysinc ${CMAKE_BINARY_DIR}/sysinc)
file(MAKE_DIRECTORY ${sysinc})
foreach(dir nlohmann glm spdlog fmt CLI stb)
  if(NOT EXISTS /usr/include/${dir})
    message(FATAL_ERROR "/usr/include/${dir} is missing (scripts/web installs it)")
  endif()
  file(CREATE_LINK /usr/include/${dir} ${sysinc}/${dir} SYMBOLIC)
endforeach()
# The C++ library of Debian's emscripten (LLVM 14's) has coroutines under std::experimental only.
set(compat ${CMAKE_BINARY_DIR}/compat)
file(CONFIGURE OUTPUT ${compat}/coroutine @ONLY CONTENT "#pragma once\n#include <experimental/coroutine>\nnamespace std {\n\
using std::experimental::coroutine_handle;\nusing std::experimental::coroutine_traits;\n\
using std::experimental::noop_coroutine;\nusing std::experimental::suspend_always;\n\
using std::experimental::suspend_never;\n}\n")
foreach(lib libBulletDynamics.a libBulletCollision.a libLinearMath.a libSDL2.a libSDL2_mixer.a)
  if(NOT EXISTS ${PRISMGUN_WEB_PREFIX}/lib/${lib})
    message(FATAL_ERROR "${PRISMGUN_WEB_PREFIX}/lib/${lib} is missing: run bash scripts/web")
  endif()
endforeach()

set(PRISMGUN_WARNINGS -Wall -Wextra -Werror -Wno-missing-field-initializers)
set(web_compile -fexceptions -Wno-deprecated-experimental-coroutine "SHELL:-include ${CMAKE_SOURCE_DIR}/cmake/web-compat/float_charconv.h")
# SDL2's sound asks for these two of emscripten's JavaScript helpers (names that start with '$',
# written in a file so no shell reads them).
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/js_library_funcs.json @ONLY CONTENT "[\"$autoResumeAudioContext\", \"$dynCall\"]\n")
set(web_link -fexceptions -sDISABLE_EXCEPTION_CATCHING=0 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sTOTAL_STACK=1MB -sENVIRONMENT=web,node -sEXIT_RUNTIME=0
    -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_BINARY_DIR}/js_library_funcs.json "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@/assets"
    "SHELL:--preload-file ${PRISMGUN_WEB_FONT}@${PRISMGUN_WEB_FONT}")

file(GLOB_RECURSE ENGINE_SOURCES CONFIGURE_DEPENDS engine/*.cpp)
list(FILTER ENGINE_SOURCES EXCLUDE REGEX "/engine/inspector/")
add_library(engine STATIC ${ENGINE_SOURCES})
target_include_directories(engine PUBLIC ${CMAKE_SOURCE_DIR})
target_include_directories(engine SYSTEM PUBLIC ${compat} ${sysinc} ${sysinc}/stb ${PRISMGUN_WEB_PREFIX}/include/bullet
                                              ${PRISMGUN_WEB_PREFIX}/include/SDL2 ${PRISMGUN_WEB_PREFIX}/include)
target_compile_options(engine PUBLIC ${web_compile} PRIVATE ${PRISMGUN_WARNINGS})
target_compile_definitions(engine PUBLIC GLM_FORCE_XYZW_ONLY GLM_ENABLE_EXPERIMENTAL PRISMGUN_DEFAULT_ASSETS="/assets"
                                         PRISMGUN_VERSION="${PROJECT_VERSION}" FMT_HEADER_ONLY)
target_link_libraries(engine PUBLIC ${PRISMGUN_WEB_PREFIX}/lib/libSDL2_mixer.a ${PRISMGUN_WEB_PREFIX}/lib/libSDL2.a
                                    ${PRISMGUN_WEB_PREFIX}/lib/libBulletDynamics.a
                                    ${PRISMGUN_WEB_PREFIX}/lib/libBulletCollision.a
                                    ${PRISMGUN_WEB_PREFIX}/lib/libLinearMath.a)

file(GLOB_RECURSE GAME_SOURCES CONFIGURE_DEPENDS game/*.cpp)
add_library(game STATIC ${GAME_SOURCES})
target_include_directories(game PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(game PRIVATE ${PRISMGUN_WARNINGS})
target_link_libraries(game PUBLIC engine)

file(GLOB APP_SOURCES CONFIGURE_DEPENDS app/*.cpp)
add_executable(prismgun ${APP_SOURCES})
target_compile_options(prismgun PRIVATE ${PRISMGUN_WARNINGS})
target_link_options(prismgun PRIVATE ${web_link})
# Components register by name through static registrars: keep every object file of the libraries.
target_link_libraries(prismgun PRIVATE -Wl,--whole-archive game engine -Wl,--no-whole-archive)
set_target_properties(prismgun PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
set_property(TARGET prismgun APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/web/index.html)
file(GLOB_RECURSE asset_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/*)
set_property(TARGET prismgun APPEND PROPERTY LINK_DEPENDS ${asset_files})
# The page beside the game.
add_custom_command(TARGET prismgun POST_BUILD COMMAND ${CMAKE_COMMAND} -E copy_if_different
                   ${CMAKE_SOURCE_DIR}/web/index.html ${CMAKE_BINARY_DIR}/index.html)
