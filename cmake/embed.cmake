# tarnwey_embed(<out-var> <symbol> <input>): makes a C++ source that holds <input>'s bytes as
# `extern const unsigned char <symbol>[]` and `extern const std::size_t <symbol>_size`, regenerated
# whenever the input changes, and appends it to <out-var>.
function(tarnwey_embed out_var symbol input)
  set(_out "${CMAKE_BINARY_DIR}/generated/embed/${symbol}.cpp")
  add_custom_command(
    OUTPUT "${_out}"
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${_out} -DSYMBOL=${symbol}
            -P "${CMAKE_SOURCE_DIR}/cmake/embed_file.cmake"
    DEPENDS "${input}" "${CMAKE_SOURCE_DIR}/cmake/embed_file.cmake"
    COMMENT "Embedding ${input}"
    VERBATIM)
  set(${out_var} ${${out_var}} "${_out}" PARENT_SCOPE)
endfunction()
