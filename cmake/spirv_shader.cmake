# quillmere_spirv_shader(TARGET target SYMBOL name VERTEX a.vert FRAGMENT a.frag)
# Compiles both GLSL stages with glslangValidator (entry points vs_main and fs_main,
# the GLSL keeps `void main()`) and carries the two SPIR-V binaries in the target:
# "embedded/<name>_vertex.hpp" and "embedded/<name>_fragment.hpp", which together
# make one shader module of the GPU interface.
find_program(QUILLMERE_GLSLANG glslangValidator REQUIRED)

function(quillmere_spirv_shader)
  cmake_parse_arguments(ARG "" "TARGET;SYMBOL;VERTEX;FRAGMENT" "" ${ARGN})
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/spirv)
  file(MAKE_DIRECTORY ${dir})
  foreach(stage vertex fragment)
    string(TOUPPER ${stage} key)
    if(stage STREQUAL "vertex")
      set(entry vs_main)
    else()
      set(entry fs_main)
    endif()
    set(output ${dir}/${ARG_SYMBOL}_${stage}.spv)
    add_custom_command(
      OUTPUT ${output}
      COMMAND ${QUILLMERE_GLSLANG} -V --quiet -e ${entry} --source-entrypoint main -o ${output} ${ARG_${key}}
      DEPENDS ${ARG_${key}}
      COMMENT "Compiling ${ARG_SYMBOL} ${stage} shader"
      VERBATIM)
    quillmere_embed(TARGET ${ARG_TARGET} SYMBOL ${ARG_SYMBOL}_${stage} FILE ${output})
  endforeach()
endfunction()
