# Reads config/app-identity.json and generates the native identity header from it, so the
# product name, version and identifier exist in one place only.
set(TARNWEY_IDENTITY_FILE "${CMAKE_SOURCE_DIR}/config/app-identity.json")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${TARNWEY_IDENTITY_FILE}")
file(READ "${TARNWEY_IDENTITY_FILE}" _identity)

foreach(_key productName mainBinaryName version identifier previewIdentifier description packageName)
  string(JSON _value GET "${_identity}" ${_key})
  string(TOUPPER "${_key}" _upper)
  set(TARNWEY_ID_${_upper} "${_value}")
endforeach()
foreach(_key host installMode pubkey)
  string(JSON _value GET "${_identity}" updater ${_key})
  string(TOUPPER "${_key}" _upper)
  set(TARNWEY_UPDATER_${_upper} "${_value}")
endforeach()
# The release host serves both the manifest and the packages. Without one the build has updates
# off: there is no endpoint to ask.
set(TARNWEY_UPDATER_ARTIFACTHOST "${TARNWEY_UPDATER_HOST}")
set(TARNWEY_UPDATER_ENDPOINT "")
if(NOT TARNWEY_UPDATER_HOST STREQUAL "")
  set(TARNWEY_UPDATER_ENDPOINT "https://${TARNWEY_UPDATER_HOST}/updates/stable/latest.json")
endif()
# The key is kept with its trailing line feed (the 153-character form); C++ needs the escape.
string(REPLACE "\n" "\\n" TARNWEY_UPDATER_PUBKEY_ESCAPED "${TARNWEY_UPDATER_PUBKEY}")

configure_file("${CMAKE_SOURCE_DIR}/cmake/identity.gen.h.in"
               "${CMAKE_BINARY_DIR}/generated/app/identity.gen.h" @ONLY)
configure_file("${CMAKE_SOURCE_DIR}/cmake/identity_version.gen.cpp.in"
               "${CMAKE_BINARY_DIR}/generated/app/identity_version.gen.cpp" @ONLY)
