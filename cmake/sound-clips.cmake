# The completion clips: resources/sound-clips/generate-clips.mjs writes them into the build folder
# at build time, and each is embedded from there. The web build imports the same generator's
# output through its "@sound-clips" alias, so both carry the same bytes.
find_program(TARNWEY_NODE node REQUIRED)
set(TARNWEY_SOUND_CLIPS_DIR "${CMAKE_BINARY_DIR}/generated/sound-clips")
set(_clip_generator "${CMAKE_SOURCE_DIR}/resources/sound-clips/generate-clips.mjs")

# tarnwey_sound_clips(<out-var>): appends the embedded clips' sources to <out-var>.
function(tarnwey_sound_clips out_var)
  set(_clips)
  foreach(_id chime bell pulse)
    list(APPEND _clips "${TARNWEY_SOUND_CLIPS_DIR}/${_id}.wav")
  endforeach()
  add_custom_command(
    OUTPUT ${_clips}
    COMMAND ${TARNWEY_NODE} "${_clip_generator}" "${TARNWEY_SOUND_CLIPS_DIR}"
    DEPENDS "${_clip_generator}"
    COMMENT "Generating the completion clips"
    VERBATIM)
  set(_sources ${${out_var}})
  foreach(_id chime bell pulse)
    tarnwey_embed(_sources tarnwey_clip_${_id} "${TARNWEY_SOUND_CLIPS_DIR}/${_id}.wav")
  endforeach()
  set(${out_var} ${_sources} PARENT_SCOPE)
endfunction()
