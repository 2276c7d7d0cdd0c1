# The web build and its embedding: `npm run build:web` turns web/ into dist/ whenever a file of
# the page changes, and tarnwey-asset-generator turns dist/ into the C++ source of the asset
# table. Also the default window icon's bytes. Included after src/, whose targets it extends.

# The default window icon (32 × 32 RGBA, the first image of resources/icons/icon.ico). Small
# and always present, so every build of the program links it.
set(_icon_sources)
tarnwey_embed(_icon_sources tarnwey_default_window_icon "${CMAKE_SOURCE_DIR}/resources/icons/32x32.rgba")
add_library(tarnwey_app_resources STATIC ${_icon_sources})
target_link_libraries(tarnwey_core PUBLIC tarnwey_app_resources PkgConfig::BROTLI)

# The host tool that lays out the table.
add_executable(tarnwey-asset-generator
  "${CMAKE_SOURCE_DIR}/tools/asset-generator/main.cpp"
  "${CMAKE_SOURCE_DIR}/tools/asset-generator/perfect_hash.cpp"
  "${CMAKE_SOURCE_DIR}/src/app/siphash.cpp")
target_include_directories(tarnwey-asset-generator PRIVATE "${CMAKE_SOURCE_DIR}/src")
target_link_libraries(tarnwey-asset-generator PRIVATE PkgConfig::BROTLI OpenSSL::Crypto)

# tarnwey_generate_assets(<target> <folder> <function> DEPENDS <files…>): a static library whose
# one source defines `tarnwey::EmbeddedAssets <function>()` over the files of <folder>.
function(tarnwey_generate_assets target folder function)
  cmake_parse_arguments(PARSE_ARGV 3 _arg "" "" "DEPENDS")
  set(_out "${CMAKE_BINARY_DIR}/generated/assets/${target}.cpp")
  add_custom_command(
    OUTPUT "${_out}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/generated/assets"
    COMMAND tarnwey-asset-generator "${folder}" "${_out}" "${function}"
    DEPENDS tarnwey-asset-generator ${_arg_DEPENDS}
    COMMENT "Embedding the files of ${folder}"
    VERBATIM)
  add_library(${target} STATIC "${_out}")
  target_link_libraries(${target} PUBLIC tarnwey_core)
endfunction()

# The page's sources, without the dependencies' folder.
set(_web_inputs
  "${CMAKE_SOURCE_DIR}/package.json" "${CMAKE_SOURCE_DIR}/package-lock.json"
  "${CMAKE_SOURCE_DIR}/resources/messages/en.json")
file(GLOB _web_top LIST_DIRECTORIES true CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/web/*")
foreach(_entry IN LISTS _web_top)
  get_filename_component(_name "${_entry}" NAME)
  if(_name STREQUAL "node_modules")
    continue()
  elseif(IS_DIRECTORY "${_entry}")
    file(GLOB_RECURSE _found CONFIGURE_DEPENDS "${_entry}/*")
    list(APPEND _web_inputs ${_found})
  else()
    list(APPEND _web_inputs "${_entry}")
  endif()
endforeach()
list(FILTER _web_inputs EXCLUDE REGEX "\\.test\\.tsx?$")

set(TARNWEY_WEB_BUILD_STAMP "${CMAKE_BINARY_DIR}/web-build.stamp")
add_custom_command(
  OUTPUT "${TARNWEY_WEB_BUILD_STAMP}"
  COMMAND npm run build:web
  COMMAND ${CMAKE_COMMAND} -E touch "${TARNWEY_WEB_BUILD_STAMP}"
  WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}"
  DEPENDS ${_web_inputs}
  COMMENT "Building the web application into dist/"
  USES_TERMINAL
  VERBATIM)
# Other steps that need dist/ (the installation, the stand-in service's tests) depend on this.
add_custom_target(tarnwey_web_build DEPENDS "${TARNWEY_WEB_BUILD_STAMP}")

# dist/ is also rebuilt from other build folders; its files as found are inputs too, so the
# table follows whatever build of the page is there.
file(GLOB_RECURSE _dist_files CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/dist/*")
tarnwey_generate_assets(tarnwey_web_assets "${CMAKE_SOURCE_DIR}/dist" tarnwey::embedded_web_assets
                        DEPENDS "${TARNWEY_WEB_BUILD_STAMP}" ${_dist_files})
if(TARGET tarnwey)
  target_link_libraries(tarnwey PRIVATE tarnwey_web_assets)
endif()
