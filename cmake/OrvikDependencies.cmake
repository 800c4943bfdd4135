# Every dependency comes from Debian's packages; the driver script installs them.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(Boost 1.74 REQUIRED COMPONENTS filesystem system serialization)
find_package(OGRE 1.12 REQUIRED COMPONENTS Bites Terrain Overlay CONFIG)
# The lightmap baker's shadow rays.
find_package(embree 3.13 REQUIRED CONFIG)

pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(MONO REQUIRED IMPORTED_TARGET mono-2)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
# The terrain files are checked before OGRE reads them, which takes unpacking their zlib streams.
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(ASSIMP REQUIRED IMPORTED_TARGET assimp)
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)
pkg_check_modules(VORBISFILE REQUIRED IMPORTED_TARGET vorbisfile)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
# Tests encode their own Ogg Vorbis clips.
pkg_check_modules(VORBISENC REQUIRED IMPORTED_TARGET vorbisenc vorbis ogg)

# ImGui 1.86 ships as one static library with its SDL2 and OpenGL2 backends inside. Each program carries the one
# copy, whole, and offers all of it to our shared libraries, which leave their ImGui calls to it: a copy in each
# library would be several ImGuis in one process. OGRE's overlay library has an ImGui of its own, which the
# program's copy comes before in every lookup. Whole, so that a call a library starts making later finds it in a
# program that was not linked again. The other backends would need libraries that we do not use.
find_library(IMGUI_LIBRARY NAMES libimgui.a imgui REQUIRED)
set(ORVIK_IMGUI_MEMBERS imgui.o imgui_demo.o imgui_draw.o imgui_tables.o imgui_widgets.o imgui_stdlib.o imgui_impl_sdl.o
    imgui_impl_opengl2.o)
set(ORVIK_IMGUI_FOLDER ${CMAKE_BINARY_DIR}/imgui)
file(MAKE_DIRECTORY ${ORVIK_IMGUI_FOLDER})
execute_process(COMMAND ${CMAKE_AR} x ${IMGUI_LIBRARY} ${ORVIK_IMGUI_MEMBERS}
  WORKING_DIRECTORY ${ORVIK_IMGUI_FOLDER} RESULT_VARIABLE imgui_extracted)
list(TRANSFORM ORVIK_IMGUI_MEMBERS PREPEND ${ORVIK_IMGUI_FOLDER}/ OUTPUT_VARIABLE ORVIK_IMGUI_OBJECTS)
execute_process(COMMAND ${CMAKE_NM} --defined-only --extern-only --format=posix ${ORVIK_IMGUI_OBJECTS}
  OUTPUT_VARIABLE imgui_symbols RESULT_VARIABLE imgui_listed)
if(imgui_extracted OR imgui_listed)
  message(FATAL_ERROR "Could not take ${ORVIK_IMGUI_MEMBERS} out of ${IMGUI_LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]+ [A-Za-z] " imgui_symbols "${imgui_symbols}")
set(imgui_dynamic_list "{\n")
foreach(entry ${imgui_symbols})
  string(REGEX REPLACE " [A-Za-z] $" "" symbol "${entry}")
  string(APPEND imgui_dynamic_list "  ${symbol};\n")
endforeach()
string(APPEND imgui_dynamic_list "};\n")
file(WRITE ${ORVIK_IMGUI_FOLDER}/exported-symbols "${imgui_dynamic_list}")
set(orvik_in_programs "$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>")
add_library(orvik_imgui INTERFACE)
target_include_directories(orvik_imgui SYSTEM INTERFACE /usr/include/imgui)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
target_link_libraries(orvik_imgui INTERFACE "$<${orvik_in_programs}:${ORVIK_IMGUI_OBJECTS}>" PkgConfig::STB PkgConfig::SDL2 GL)
target_link_options(orvik_imgui INTERFACE
  "$<${orvik_in_programs}:LINKER:--dynamic-list=${ORVIK_IMGUI_FOLDER}/exported-symbols>")

find_library(DETOUR_LIBRARY Detour REQUIRED)
find_library(RECAST_LIBRARY Recast REQUIRED)
find_library(DETOUR_TILECACHE_LIBRARY DetourTileCache REQUIRED)
add_library(orvik_recast INTERFACE)
target_include_directories(orvik_recast SYSTEM INTERFACE /usr/include/recastnavigation)
target_link_libraries(orvik_recast INTERFACE ${DETOUR_TILECACHE_LIBRARY} ${DETOUR_LIBRARY} ${RECAST_LIBRARY})

# The octree scene manager is linked directly: the engine's scene manager derives from it.
set(OGRE_PLUGIN_FOLDER "${OGRE_PLUGIN_DIR}")
if(NOT OGRE_PLUGIN_FOLDER)
  set(OGRE_PLUGIN_FOLDER /usr/lib/x86_64-linux-gnu/OGRE)
endif()
find_library(OGRE_OCTREE_PLUGIN NAMES Plugin_OctreeSceneManager.so PATHS ${OGRE_PLUGIN_FOLDER} NO_DEFAULT_PATH REQUIRED)
add_library(orvik_ogre INTERFACE)
target_link_libraries(orvik_ogre INTERFACE OgreMain OgreTerrain OgreOverlay ${OGRE_OCTREE_PLUGIN})
target_include_directories(orvik_ogre SYSTEM INTERFACE ${OGRE_INCLUDE_DIRS} /usr/include/OGRE/Plugins/OctreeSceneManager)
target_link_options(orvik_ogre INTERFACE "-Wl,-rpath,${OGRE_PLUGIN_FOLDER}")

find_program(MONO_PROGRAM mono REQUIRED)
set(MCS_ASSEMBLY /usr/lib/mono/4.5/mcs.exe)
if(NOT EXISTS ${MCS_ASSEMBLY})
  message(FATAL_ERROR "The C# compiler ${MCS_ASSEMBLY} is missing (package mono-devel)")
endif()
