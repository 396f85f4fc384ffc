# The integration suites load the built bundle (VLK_BUNDLE_DIR) through its entry points, so the
# bundle is built first.
add_dependencies(${VLK_TEST_TARGET} Vellicor vst3host)

# Two suites run in executables of their own: the data-race test, so that the ThreadSanitizer
# build (tools/tsan.sh) builds and runs only it (label tsan), and the allocation check, whose
# counting operator new must not reach the other suites. Both run in the normal builds too.
get_target_property(vlk_integration_sources ${VLK_TEST_TARGET} SOURCES)
foreach(suite race noalloc)
    set(file "${CMAKE_CURRENT_SOURCE_DIR}/integration_${suite}_test.cpp")
    if(NOT EXISTS "${file}")
        continue()
    endif()
    list(REMOVE_ITEM vlk_integration_sources "${file}")
    set(target integration_${suite}_tests)
    add_executable(${target} "${file}")
    target_link_libraries(${target} PRIVATE vlk_hostlib GTest::gtest GTest::gtest_main
                          Threads::Threads)
    target_compile_definitions(${target} PRIVATE VLK_BUNDLE_DIR="${VLK_BUNDLE_DIR}")
    vlk_warnings(${target})
    add_dependencies(${target} Vellicor)
endforeach()
set_property(TARGET ${VLK_TEST_TARGET} PROPERTY SOURCES ${vlk_integration_sources})

if(TARGET integration_race_tests)
    gtest_discover_tests(integration_race_tests DISCOVERY_TIMEOUT 60
                         PROPERTIES LABELS tsan TIMEOUT 600)
endif()
if(TARGET integration_noalloc_tests)
    # In-process: the Processor and the amplifier themselves. The sanitizers bring allocators
    # of their own, so the count is taken in the plain build only.
    target_link_libraries(integration_noalloc_tests PRIVATE vlk_binding vlk_editor)
    # The replacement operator new pairs malloc with free by design.
    target_compile_options(integration_noalloc_tests PRIVATE -Wno-mismatched-new-delete)
    gtest_discover_tests(integration_noalloc_tests DISCOVERY_TIMEOUT 60
                         PROPERTIES LABELS nosan TIMEOUT 600)
endif()

# One suite compares the bundle with the product object run directly.
target_link_libraries(${VLK_TEST_TARGET} PRIVATE vlk_amp)

# The command-line suite runs every tool of ours.
foreach(tool vellicor-phrase vellicor-irgen tubegen vellicor-facegen vellicor-render
        vellicor-controls uirender)
    if(TARGET ${tool})
        add_dependencies(${VLK_TEST_TARGET} ${tool})
    endif()
endforeach()

# The editor window suite drives vst3host --editor and compares with uirender's offscreen picture.
if(TARGET uirender)
    add_dependencies(${VLK_TEST_TARGET} uirender)
endif()
# The faceplate suite also builds the bundle's editor in-process, with the bundle's resources;
# its host window is made with Xlib.
if(TARGET vlk_editor)
    target_link_libraries(${VLK_TEST_TARGET} PRIVATE vlk_editor PkgConfig::X11)
endif()
# It checks the dials' printed scales, from the generator's layout table, against the read-outs.
if(TARGET vlk_facegen_layout)
    target_link_libraries(${VLK_TEST_TARGET} PRIVATE vlk_facegen_layout)
endif()
# The race suite also runs the framework's Processor and editor in-process, on a test plug-in
# with what the product leaves out (sample-accurate queues, smoothing), and on the amplifier,
# whose preset the editor's choice loads.
if(TARGET integration_race_tests)
    target_link_libraries(integration_race_tests PRIVATE vlk_binding vlk_editor vlk_amp)
    target_compile_definitions(integration_race_tests PRIVATE
                               VLK_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data")
endif()
