# quillmere_spirv_shader(OUTPUT file.spv VERTEX a.vert FRAGMENT a.frag)
# Compiles both GLSL stages with glslangValidator (entry points vs_main and fs_main,
# the GLSL keeps `void main()`) and links them into one SPIR-V module holding both,
# as one shader module of the GPU interface does.
find_program(QUILLMERE_GLSLANG glslangValidator REQUIRED)
find_program(QUILLMERE_SPIRV_LINK spirv-link REQUIRED)

function(quillmere_spirv_shader)
  cmake_parse_arguments(ARG "" "OUTPUT;VERTEX;FRAGMENT" "" ${ARGN})
  get_filename_component(name ${ARG_OUTPUT} NAME_WE)
  get_filename_component(dir ${ARG_OUTPUT} DIRECTORY)
  set(vertex ${dir}/${name}.vert.spv)
  set(fragment ${dir}/${name}.frag.spv)
  add_custom_command(
    OUTPUT ${ARG_OUTPUT}
    COMMAND ${QUILLMERE_GLSLANG} -V --quiet -e vs_main --source-entrypoint main -o ${vertex} ${ARG_VERTEX}
    COMMAND ${QUILLMERE_GLSLANG} -V --quiet -e fs_main --source-entrypoint main -o ${fragment} ${ARG_FRAGMENT}
    COMMAND ${QUILLMERE_SPIRV_LINK} ${vertex} ${fragment} -o ${ARG_OUTPUT}
    DEPENDS ${ARG_VERTEX} ${ARG_FRAGMENT}
    COMMENT "Compiling shader ${name}"
    VERBATIM)
endfunction()
