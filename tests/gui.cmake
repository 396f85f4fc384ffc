# The editor glue on the VST 3 SDK joins the GUI tests once its target exists.
if(TARGET vlk_gui_vst3)
    target_link_libraries(${VLK_TEST_TARGET} PRIVATE vlk_gui_vst3)
    target_compile_definitions(${VLK_TEST_TARGET} PRIVATE VLK_HAVE_GUI_VST3=1)
endif()
