# The integration suites load the built bundle (VLK_BUNDLE_DIR) through its entry points, so the
# bundle is built first.
add_dependencies(${VLK_TEST_TARGET} Vellicor vst3host)

# The data-race test has an executable of its own, so that the ThreadSanitizer build
# (tools/tsan.sh) builds and runs only it (label tsan); it runs in the normal builds too.
set(VLK_RACE_TEST "${CMAKE_CURRENT_SOURCE_DIR}/integration_race_test.cpp")
if(EXISTS "${VLK_RACE_TEST}")
    get_target_property(vlk_integration_sources ${VLK_TEST_TARGET} SOURCES)
    list(REMOVE_ITEM vlk_integration_sources "${VLK_RACE_TEST}")
    set_property(TARGET ${VLK_TEST_TARGET} PROPERTY SOURCES ${vlk_integration_sources})

    add_executable(integration_race_tests "${VLK_RACE_TEST}")
    target_link_libraries(integration_race_tests PRIVATE vlk_hostlib GTest::gtest
                          GTest::gtest_main Threads::Threads)
    target_compile_definitions(integration_race_tests PRIVATE VLK_BUNDLE_DIR="${VLK_BUNDLE_DIR}")
    vlk_warnings(integration_race_tests)
    add_dependencies(integration_race_tests Vellicor)
    gtest_discover_tests(integration_race_tests DISCOVERY_TIMEOUT 60
                         PROPERTIES LABELS tsan TIMEOUT 600)
endif()
