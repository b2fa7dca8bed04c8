# velmora_split_debug(<target>): after each link the program's debug information moves into <program>.debug
# beside it, which the program names (a GNU debug link) for debuggers. Wine reads a program's whole image into
# memory, so debug sections left inside it would stay resident for the whole run.
function(velmora_split_debug target)
  if(NOT CMAKE_OBJCOPY)
    return()
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}> $<TARGET_FILE:${target}>.debug
    COMMAND ${CMAKE_OBJCOPY} --strip-debug --add-gnu-debuglink=$<TARGET_FILE:${target}>.debug
            $<TARGET_FILE:${target}>
    VERBATIM)
endfunction()
