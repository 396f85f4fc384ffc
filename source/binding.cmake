# The VST 3 host binding: the framework's processor, its parameter classes and the module's
# factory entry, on the core, the amplifier and the VST 3 SDK.
add_library(vlk_binding STATIC
    ${CMAKE_CURRENT_SOURCE_DIR}/LogParameter.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/VoltOctaveParameter.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/PeakParameter.cpp)
target_include_directories(vlk_binding PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(vlk_binding PUBLIC vlk_sdk)
vlk_warnings(vlk_binding)
include(${CMAKE_CURRENT_SOURCE_DIR}/binding2.cmake)
