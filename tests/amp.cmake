# The amplifier's data test compares the committed impulse responses with a fresh generator run.
if(TARGET vlk_irgen)
    target_link_libraries(${VLK_TEST_TARGET} PRIVATE vlk_irgen)
endif()
