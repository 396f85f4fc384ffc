# The FFT benchmark compares the package with FFTW (single precision), a benchmark-only dependency.
if(TARGET PkgConfig::FFTW3F)
    target_link_libraries(${name} PRIVATE PkgConfig::FFTW3F)
    target_compile_definitions(${name} PRIVATE VLK_HAVE_FFTW=1)
endif()
