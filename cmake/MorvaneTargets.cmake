# Warnings in our own code; errors only where asked (CI), never forced on a
# packager's compiler or flags.
function(morvane_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(MORVANE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# morvane_module(NAME <target> SOURCES <files...> LIBS <libs...> LOADER <source> DEFINE <name>)
# A library the program loads when it first needs it, kept out of the
# executable's start: beside the executable in the build tree, in
# MORVANE_MODULE_DIR when installed. The source that loads it gets the
# module's path relative to the installed executable as DEFINE.
function(morvane_module)
  cmake_parse_arguments(M "" "NAME;LOADER;DEFINE" "SOURCES;LIBS" ${ARGN})
  add_library(${M_NAME} MODULE ${M_SOURCES})
  target_include_directories(${M_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${M_NAME} PRIVATE ${M_LIBS})
  set_target_properties(${M_NAME} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR} CXX_VISIBILITY_PRESET hidden)
  # A shared object names the C library (Debian's policy), whatever it calls itself.
  target_link_options(${M_NAME} PRIVATE -Wl,--push-state,--no-as-needed,-lc,--pop-state)
  morvane_warnings(${M_NAME})
  file(RELATIVE_PATH from_bindir /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${MORVANE_MODULE_DIR}/lib${M_NAME}.so)
  set_property(SOURCE ${M_LOADER} TARGET_DIRECTORY morvane_gui APPEND PROPERTY COMPILE_DEFINITIONS ${M_DEFINE}="${from_bindir}")
  # Whatever loads it needs it built.
  add_dependencies(morvane_gui ${M_NAME})
endfunction()

function(morvane_sanitize target)
  if(MORVANE_SANITIZE)
    target_compile_options(${target} PUBLIC -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
    target_link_options(${target} PUBLIC -fsanitize=address,undefined)
  endif()
endfunction()

# morvane_add_test(NAME <name> SOURCES <files...> LIBS <libs...> [GUI] [TIMEOUT <s>] [WRAP <command...>])
# WRAP runs the test inside another command (a private D-Bus session, a Wayland compositor).
# GUI tests need an X display; the test command runs ctest inside xvfb-run.
function(morvane_add_test)
  cmake_parse_arguments(T "GUI" "NAME;TIMEOUT" "SOURCES;LIBS;WRAP" ${ARGN})
  if(T_GUI AND NOT MORVANE_GUI)
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  if(T_GUI)
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} morvane_gui_test_support GTest::gtest GTest::gmock)
  else()
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} morvane_test_support GTest::gtest GTest::gmock)
  endif()
  morvane_warnings(${T_NAME})
  add_test(NAME ${T_NAME} COMMAND ${T_WRAP} $<TARGET_FILE:${T_NAME}>)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set(labels unit)
  if(T_GUI)
    set(labels gui)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${labels}"
    ENVIRONMENT "MORVANE_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  if(TARGET morvane_sound)
    # Tests live in folders of their own, away from the program beside which the modules are built.
    set_property(TEST ${T_NAME} APPEND PROPERTY ENVIRONMENT "MORVANE_SOUND_MODULE=$<TARGET_FILE:morvane_sound>")
  endif()
  if(TARGET morvane_http)
    set_property(TEST ${T_NAME} APPEND PROPERTY ENVIRONMENT "MORVANE_HTTP_MODULE=$<TARGET_FILE:morvane_http>")
  endif()
  if(T_GUI)
    # One X display for all: focus, synthesized keys and the pointer must not be shared.
    set_tests_properties(${T_NAME} PROPERTIES RESOURCE_LOCK x_display)
  endif()
endfunction()
