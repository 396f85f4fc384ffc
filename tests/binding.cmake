# The Processor's editor half lives in the editor library; the binding's tests link it too.
if(TARGET vlk_editor)
    target_link_libraries(${VLK_TEST_TARGET} PRIVATE vlk_editor)
endif()
