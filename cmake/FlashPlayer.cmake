# The Flash Player emulator the pages play their games with: installed by
# `npm ci` in third_party/ruffle from the pinned lock file, copied here into
# the build tree (share/morvane/ruffle beside the executable) and installed
# under share/morvane/ruffle with its licences. Source maps stay behind.
set(MORVANE_FLASH_PLAYER_SOURCE_DIR ${PROJECT_SOURCE_DIR}/third_party/ruffle/node_modules/@ruffle-rs/ruffle
    CACHE PATH "The Flash player's files as npm installs them")
set(MORVANE_FLASH_PLAYER_BUILD_DIR ${PROJECT_BINARY_DIR}/share/morvane/ruffle)

if(NOT EXISTS ${MORVANE_FLASH_PLAYER_SOURCE_DIR}/ruffle.js)
  message(WARNING "The Flash player is not installed: run `npm ci` in third_party/ruffle "
                  "(scripts/morvane.sh does). Pages will load, but Flash games stay blank, "
                  "and this build cannot be installed or packaged.")
endif()

file(GLOB flash_player_files CONFIGURE_DEPENDS
  ${MORVANE_FLASH_PLAYER_SOURCE_DIR}/*.js ${MORVANE_FLASH_PLAYER_SOURCE_DIR}/*.wasm
  ${MORVANE_FLASH_PLAYER_SOURCE_DIR}/LICENSE* ${MORVANE_FLASH_PLAYER_SOURCE_DIR}/package.json)
set(flash_player_outputs)
foreach(f ${flash_player_files})
  get_filename_component(name ${f} NAME)
  add_custom_command(OUTPUT ${MORVANE_FLASH_PLAYER_BUILD_DIR}/${name}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${MORVANE_FLASH_PLAYER_BUILD_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${f} ${MORVANE_FLASH_PLAYER_BUILD_DIR}/${name}
    DEPENDS ${f} VERBATIM)
  list(APPEND flash_player_outputs ${MORVANE_FLASH_PLAYER_BUILD_DIR}/${name})
endforeach()
add_custom_target(flash_player ALL DEPENDS ${flash_player_outputs})
file(MAKE_DIRECTORY ${MORVANE_FLASH_PLAYER_BUILD_DIR})
