# velmora_delay_import(<variable> <dll> <import library>): a delay-import library for the dll, made at build time
# with dlltool from the __imp__ names of mingw's import library (mingw ships no .def for it); <variable> is set to
# its path for target_link_libraries. A program linked with it loads the dll at its first call, so that it can start
# without it; a call made while the dll is missing raises 0xC06D007E.
#
# Run as a script (cmake -P) it does the work: -DNM= -DDLLTOOL= -DDLL= -DIMPORT= -DDEF= -DOUTPUT=.
if(CMAKE_SCRIPT_MODE_FILE)
  execute_process(COMMAND ${NM} ${IMPORT} OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${NM} could not read ${IMPORT}")
  endif()
  string(REGEX MATCHALL "[ \t]I[ \t]__imp__[^ \t\r\n]+" entries "${symbols}")
  set(names)
  foreach(entry ${entries})
    string(REGEX REPLACE "^[ \t]I[ \t]__imp__" "" name "${entry}")
    list(APPEND names ${name})
  endforeach()
  if(NOT names)
    message(FATAL_ERROR "${IMPORT} names no __imp__ symbols")
  endif()
  list(REMOVE_DUPLICATES names)
  list(SORT names)
  list(JOIN names "\n" exports)
  file(WRITE ${DEF} "LIBRARY ${DLL}\nEXPORTS\n${exports}\n")
  # -k: the dll exports the stdcall names without their @n. Run beside the output, whose name dlltool puts in its
  # symbols, so that no build path goes into the programs.
  get_filename_component(folder ${OUTPUT} DIRECTORY)
  get_filename_component(name ${OUTPUT} NAME)
  execute_process(COMMAND ${DLLTOOL} -d ${DEF} -k -y ${name} WORKING_DIRECTORY ${folder} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${DLLTOOL} could not make ${OUTPUT}")
  endif()
  return()
endif()

function(velmora_delay_import variable dll import)
  get_filename_component(stem ${dll} NAME_WE)
  find_library(import_library_${stem} ${import} REQUIRED)
  if(NOT CMAKE_DLLTOOL OR NOT CMAKE_NM)
    message(FATAL_ERROR "the toolchain has no dlltool or nm")
  endif()
  set(folder ${CMAKE_BINARY_DIR}/generated)
  set(output ${folder}/lib${stem}_delay.a)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DDLLTOOL=${CMAKE_DLLTOOL} -DDLL=${dll}
            -DIMPORT=${import_library_${stem}} -DDEF=${folder}/${stem}.def -DOUTPUT=${output}
            -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
    DEPENDS ${import_library_${stem}} ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
    COMMENT "Making the delay-import library of ${dll}"
    VERBATIM)
  add_custom_target(${stem}_delay DEPENDS ${output})
  set(${variable} ${output} PARENT_SCOPE)
endfunction()
