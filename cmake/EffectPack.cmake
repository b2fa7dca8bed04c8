# Effects compiled at build time by our effect packer (tools/fxpack), run under Wine.
#
#   velmora_compile_effect(<target-or-list-var> <input.fx> <output.fxo>)
#
# Adds a build rule that makes <output.fxo> from <input.fx>, re-run when the effect file or the packer changes.
# The first argument is either a target, which then depends on the compiled effect, or the name of a list
# variable that the output is appended to (for a custom target's DEPENDS or a resource's OBJECT_DEPENDS).
# A faulty effect fails the build with "<input>:<line>: error: ..." and leaves no output.

set(VELMORA_FXPACK_RUNNER ${CMAKE_CURRENT_LIST_DIR}/../tools/fxpack/run-under-wine.sh)
set(VELMORA_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)

function(velmora_compile_effect target_or_var input output)
  get_filename_component(input_path ${input} ABSOLUTE)
  get_filename_component(output_path ${output} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_BINARY_DIR})
  get_filename_component(output_dir ${output_path} DIRECTORY)
  if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    message(FATAL_ERROR "velmora_compile_effect: CMAKE_CROSSCOMPILING_EMULATOR (wine) is not set")
  endif()
  file(RELATIVE_PATH shown ${CMAKE_SOURCE_DIR} ${input_path})
  add_custom_command(OUTPUT ${output_path}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${output_dir}
    COMMAND sh ${VELMORA_FXPACK_RUNNER} ${VELMORA_WINEPREFIX} ${CMAKE_CROSSCOMPILING_EMULATOR}
            $<TARGET_FILE:fxpack> ${input_path} ${output_path}
    DEPENDS fxpack ${input_path} ${VELMORA_FXPACK_RUNNER}
    COMMENT "Compiling effect ${shown}"
    VERBATIM)
  if(TARGET ${target_or_var})
    string(MAKE_C_IDENTIFIER "${output_path}" id)
    string(MD5 id "${id}")
    add_custom_target(effect_${id} DEPENDS ${output_path})
    add_dependencies(${target_or_var} effect_${id})
  else()
    set(${target_or_var} ${${target_or_var}} ${output_path} PARENT_SCOPE)
  endif()
endfunction()
