# The editor and its controls (source/editor/): the description-file editor, the custom views and
# sub-controllers made for it, the own-GUI host view and the framework's own controls, on the host
# binding and our VSTGUI-compatible layer. Every .cpp in the folder joins the library.
file(GLOB VLK_EDITOR_SOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/editor/*.cpp")
if(VLK_EDITOR_SOURCES)
    add_library(vlk_editor STATIC ${VLK_EDITOR_SOURCES})
    target_include_directories(vlk_editor PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/editor")
    target_link_libraries(vlk_editor PUBLIC vlk_binding vlk_gui_vst3)
    vlk_warnings(vlk_editor)
    # The Processor's editor half completes the binding's Processor: an undefined reference to
    # its anchor pulls it out of the archive wherever the library is linked, before or after
    # the binding.
    target_link_options(vlk_editor INTERFACE "LINKER:--undefined=vlkProcessorEditorHalf")
    # The bundle carries the editor and the GUI layer.
    target_link_libraries(Vellicor PRIVATE vlk_editor)
endif()
