# The core's utility objects: envelope detector, wave-table oscillator, joystick program and
# WAV reader. They need nothing beyond the standard library.
set(VLK_UTIL_SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/envelopedetector.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/wavetable.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/joystickprogram.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/wavedata.cpp)
target_sources(vlk_core PRIVATE ${VLK_UTIL_SOURCES})
