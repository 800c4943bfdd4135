# Shared settings of the project's own targets: warnings on our code only, sources found per folder.
function(orvik_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# Adds every .cpp of the given folders (not recursive) to the target.
function(orvik_add_sources target)
  foreach(folder ${ARGN})
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
    target_sources(${target} PRIVATE ${found})
  endforeach()
endfunction()

# A unity build compiles a target's sources in batches, each batch as one file that includes them in turn, so the
# headers that every source pulls in (OGRE, the standard library, GoogleTest) are read and their inline functions
# compiled once a batch instead of once a source. The sanitizer build, where that shared work costs most, makes one
# by default. The sources of one batch share one anonymous namespace and see each other's macros and using-lines:
# a source whose file-local names (helpers, constants, classes in its anonymous namespace, static functions) are
# also used by another source of its target, or that defines a macro that must come before a header, is compiled
# alone (`ALONE`, or SKIP_UNITY_BUILD_INCLUSION set on it before), since two same-named helpers in one batch either
# fail to compile or, worse, become overloads of each other. Every build writes which sources a unity build would
# join into unity/<target>.txt, and the test Unity.noFileLocalNameIsSharedInABatch checks them with
# tests/unity-clashes, so that a plain build catches a clash too.
function(orvik_unity_build target batch_size)
  cmake_parse_arguments(PARSE_ARGV 2 unity "" "" "ALONE")
  if(unity_ALONE)
    set_source_files_properties(${unity_ALONE} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
  get_target_property(sources ${target} SOURCES)
  set(lines)
  foreach(source ${sources})
    get_filename_component(path ${source} ABSOLUTE)
    if(NOT path MATCHES "\\.cpp$")
      continue()
    endif()
    get_source_file_property(alone ${path} SKIP_UNITY_BUILD_INCLUSION)
    if(alone)
      string(APPEND lines "alone ${path}\n")
    else()
      string(APPEND lines "batch ${path}\n")
    endif()
  endforeach()
  set(manifest ${CMAKE_BINARY_DIR}/unity/${target}.txt)
  file(WRITE ${manifest} "${lines}")
  set_property(GLOBAL APPEND PROPERTY ORVIK_UNITY_MANIFESTS ${manifest})
  if(ORVIK_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH
                          UNITY_BUILD_BATCH_SIZE ${batch_size})
    # GCC takes every source that a batch file includes for a header, and warns of each test fixture in an anonymous
    # namespace as it would of one in a header; a build without batches still warns of the real ones.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()
