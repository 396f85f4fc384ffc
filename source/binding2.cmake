# The binding's second half: the processor's controller side (MIDI mapping, units and programs,
# factory presets, GUI sync), the sample-accurate parameter queue and the in-block MIDI event
# list that the processor hands its plug-in.
target_sources(vlk_binding PRIVATE
    ${CMAKE_CURRENT_SOURCE_DIR}/VSTProcessorController.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/VSTParamUpdateQueue.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/VSTMidiEventList.cpp)
target_link_libraries(vlk_binding PUBLIC vlk_core)
# The VST 2 wrapper joins the binding, so that its tests run with the binding's.
target_link_libraries(vlk_binding PUBLIC vlk_vst2)
