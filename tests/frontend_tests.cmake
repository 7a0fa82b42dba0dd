# The front end. Its program tests start velorund under Xvfb with the test
# input plug-ins below; write watches and the crash test fault on purpose.
# velorund_headless and the window tests load the statistics font, and the
# window tests open SDL's video in process: what those libraries keep to the
# end is suppressed. One variable carries the sanitizer's flags (the common
# ones are read from it too), as a test's environment holds one entry here.
velorund_test(velorund_frontend_tests DIR ${CMAKE_CURRENT_SOURCE_DIR}/frontend
  DEPS velorund_frontend velorund_test_support
  PROPERTIES ENVIRONMENT
  "LSAN_OPTIONS=allow_user_segv_handler=1:suppressions=${CMAKE_CURRENT_SOURCE_DIR}/frontend/gl_leaks.supp")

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

find_package(X11 REQUIRED)
target_link_libraries(velorund_frontend_tests PRIVATE X11::X11)
add_dependencies(velorund_frontend_tests velorund velorund_oldgfx velorund_headless velorund_input
  guest_boot_signature guest_boot_ip_bin guest_gdrom_read_program guest_maple_program
  guest_sort_dma_loop)

# The tile renderer's scenes end to end: the runner's screenshots read back.
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
target_link_libraries(velorund_frontend_tests PRIVATE PkgConfig::STB)
add_dependencies(velorund_frontend_tests guest_ta_scene_0 guest_ta_scene_1 guest_ta_scene_2
  guest_ta_scene_3 guest_ta_scene_4 guest_ta_unended_lists guest_demo)

# The guest whose soft reset boots it again.
add_dependencies(velorund_frontend_tests guest_soft_reset_twice guest_reset_three_times guest_reset_leaves_nothing)
# Guests that restart a DMA in a loop, one per path.
add_dependencies(velorund_frontend_tests guest_dma_loop_ta guest_dma_loop_yuv guest_dma_loop_g2
  guest_dma_loop_maple)
# Textures named at new addresses every frame, and many in one frame, for the
# texture caches' bound.
add_dependencies(velorund_frontend_tests guest_ta_new_textures guest_ta_many_textures)
# The card and flash saved while a guest writes the card for ever.
add_dependencies(velorund_frontend_tests guest_card_write_loop guest_card_write_then_idle
  guest_card_write_then_stop)
# A termination signal while every frame is slow, in each program.
add_dependencies(velorund_frontend_tests velorund_debug guest_slow_render_loop guest_slow_render_strip)
