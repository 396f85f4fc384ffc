# The plug-in core: base class, control descriptors, messages, conversions and the view-factory
# hooks. No VST 3 or VSTGUI header may be included from here. The utility objects join this
# library from utils.cmake.
add_library(vlk_core STATIC
    "${CMAKE_CURRENT_SOURCE_DIR}/plugin.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/pluginobjects.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/synthfunctions.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/SorbelGUIFactory.cpp")
target_include_directories(vlk_core PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}")
vlk_warnings(vlk_core)
