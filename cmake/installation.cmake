# Lays out an installation in the build folder, as the program expects to find it beside itself:
#   installation/Tarnwey                 the executable
#   installation/tarnwey-service-supervisor   the supervisor of the local service's process tree
#   installation/runtime/node            a link to the system's node
#   installation/runtime/server/         a copy of service/ (desktop-entry.mjs and the HTTP side)
#   installation/runtime/server/dist/    a copy of dist/, the web build, when it exists
# `tarnwey_runtime_layout` makes the runtime folder alone (what the service tests need);
# `tarnwey_installation` adds the executable and the web build.
if(CMAKE_SCRIPT_MODE_FILE)
  # Script mode: copies the sources into the layout. Called with SOURCE_DIR and LAYOUT, and
  # either NODE (the runtime folder) or WITH_DIST (the web build).
  if(WITH_DIST)
    if(EXISTS "${SOURCE_DIR}/dist")
      file(COPY "${SOURCE_DIR}/dist" DESTINATION "${LAYOUT}/runtime/server")
    endif()
    return()
  endif()
  file(MAKE_DIRECTORY "${LAYOUT}/runtime/server")
  file(CREATE_LINK "${NODE}" "${LAYOUT}/runtime/node" SYMBOLIC)
  file(GLOB _entries RELATIVE "${SOURCE_DIR}/service" "${SOURCE_DIR}/service/*")
  foreach(_entry IN LISTS _entries)
    if(_entry STREQUAL "node_modules")
      continue()
    endif()
    file(COPY "${SOURCE_DIR}/service/${_entry}" DESTINATION "${LAYOUT}/runtime/server")
  endforeach()
  return()
endif()

find_program(TARNWEY_NODE node REQUIRED)
set(TARNWEY_INSTALLATION_DIR "${CMAKE_BINARY_DIR}/installation")

add_custom_target(tarnwey_runtime_layout ALL
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DLAYOUT=${TARNWEY_INSTALLATION_DIR}
          -DNODE=${TARNWEY_NODE} -P ${CMAKE_CURRENT_LIST_DIR}/installation.cmake
  COMMENT "Laying out the local service's runtime folder"
  VERBATIM)
# Built straight into the layout: the service tests start the service under it too.
set_target_properties(tarnwey_service_supervisor PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${TARNWEY_INSTALLATION_DIR}")
add_dependencies(tarnwey_runtime_layout tarnwey_service_supervisor)

if(TARGET tarnwey)
  add_custom_target(tarnwey_installation ALL
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DLAYOUT=${TARNWEY_INSTALLATION_DIR}
            -DWITH_DIST=ON -P ${CMAKE_CURRENT_LIST_DIR}/installation.cmake
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:tarnwey> ${TARNWEY_INSTALLATION_DIR}/
    DEPENDS tarnwey tarnwey_runtime_layout tarnwey_web_build
    COMMENT "Laying out the installation in ${TARNWEY_INSTALLATION_DIR}"
    VERBATIM)
endif()
