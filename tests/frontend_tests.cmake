# The front end. Its program tests start velorund under Xvfb with the test
# input plug-ins below; write watches and the crash test fault on purpose.
velorund_test(velorund_frontend_tests DIR ${CMAKE_CURRENT_SOURCE_DIR}/frontend
  DEPS velorund_frontend velorund_test_support
  PROPERTIES ENVIRONMENT "ASAN_OPTIONS=allow_user_segv_handler=1;SDL_AUDIODRIVER=dummy")

# Test input plug-ins, each built as velorund_input.so in its own folder.
foreach(variant good no_export null_table init_fails)
  set(plugin velorund_test_input_${variant})
  add_library(${plugin} MODULE plugin/test_input_plugin.cpp)
  string(TOUPPER ${variant} define)
  target_compile_definitions(${plugin} PRIVATE TEST_PLUGIN_${define})
  target_compile_options(${plugin} PRIVATE -fPIC -fvisibility=hidden)
  target_include_directories(${plugin} PRIVATE ${CMAKE_SOURCE_DIR})
  set_target_properties(${plugin} PROPERTIES PREFIX "" OUTPUT_NAME velorund_input
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/test_plugins/${variant})
  add_dependencies(velorund_frontend_tests ${plugin})
endforeach()
# The program tests also run it with the real plug-in in build/bin.
add_dependencies(velorund_frontend_tests velorund_input)

add_dependencies(velorund_frontend_tests velorund velorund_headless velorund_input
  guest_boot_signature guest_boot_ip_bin guest_gdrom_read_program guest_maple_program)
