# The VST 3 host binding: the framework's processor, its parameter classes and the module's
# factory entry, on the core, the amplifier and the VST 3 SDK; and the bundle built from them.
add_library(vlk_binding STATIC
    ${CMAKE_CURRENT_SOURCE_DIR}/VSTProcessor.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/factory.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/SorbelPluginFactory.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/LogParameter.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/VoltOctaveParameter.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/PeakParameter.cpp)
target_include_directories(vlk_binding PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(vlk_binding PUBLIC vlk_core vlk_amp vlk_sdk)
# The Processor is the editor's delegate: the binding sees that interface of the GUI layer (a
# header of its own) and no more. Its editor half is in the editor library (editor.cmake), which
# every program that has the Processor links as well.
target_include_directories(vlk_binding PUBLIC "${CMAKE_SOURCE_DIR}/sdk/vstgui/include")
vlk_warnings(vlk_binding)
include(${CMAKE_CURRENT_SOURCE_DIR}/binding2.cmake)

# The bundle: Vellicor.vst3/Contents/x86_64-linux/Vellicor.so with the description file and
# bitmaps in Contents/Resources. Only the module's entry points are exported.
set(VLK_BUNDLE_EXPORTS GetPluginFactory ModuleEntry ModuleExit bundleEntry bundleExit VSTPluginMain)
set(VLK_EXPORT_MAP "${CMAKE_CURRENT_BINARY_DIR}/vellicor_exports.map")
list(JOIN VLK_BUNDLE_EXPORTS "; " VLK_EXPORT_LIST)
file(WRITE "${VLK_EXPORT_MAP}" "{\n  global: ${VLK_EXPORT_LIST};\n  local: *;\n};\n")

# Everything comes from the libraries; the module needs one source of its own to exist.
set(VLK_BUNDLE_STUB "${CMAKE_CURRENT_BINARY_DIR}/vellicor_bundle.cpp")
file(WRITE "${VLK_BUNDLE_STUB}" "// The bundle's code is linked from vlk_binding, vlk_editor and vlk_sdk.\n")
add_library(Vellicor MODULE "${VLK_BUNDLE_STUB}")
target_link_libraries(Vellicor PRIVATE vlk_binding)
set_target_properties(Vellicor PROPERTIES
    PREFIX ""
    SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY "${VLK_BUNDLE_DIR}/Contents/x86_64-linux"
    LINK_DEPENDS "${VLK_EXPORT_MAP}")
# The entry points live in static libraries; make the linker keep them.
foreach(sym ${VLK_BUNDLE_EXPORTS})
    target_link_options(Vellicor PRIVATE "LINKER:--undefined=${sym}")
endforeach()
target_link_options(Vellicor PRIVATE "LINKER:--version-script=${VLK_EXPORT_MAP}"
                    "LINKER:--no-undefined")
vlk_warnings(Vellicor)
# The description file and its bitmaps, copied on every build in which one of them changed.
file(GLOB VLK_RESOURCE_FILES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/resources/*")
if(VLK_RESOURCE_FILES)
    add_custom_target(VellicorResources
        COMMAND ${CMAKE_COMMAND} -E make_directory "${VLK_BUNDLE_DIR}/Contents/Resources"
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${VLK_RESOURCE_FILES}
                "${VLK_BUNDLE_DIR}/Contents/Resources"
        COMMENT "Copying the bundle's resources")
    add_dependencies(Vellicor VellicorResources)
endif()

set(VLK_VST3_INSTALL_DIR "$ENV{HOME}/.vst3" CACHE PATH "Where cmake --install puts the bundle")
install(DIRECTORY "${VLK_BUNDLE_DIR}" DESTINATION "${VLK_VST3_INSTALL_DIR}" USE_SOURCE_PERMISSIONS)
