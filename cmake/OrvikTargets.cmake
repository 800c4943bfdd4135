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
