# The speed targets compare our FFT with FFTW and our convolution with zita-convolver, an
# established partitioned convolver (both benchmark-only dependencies).
find_path(ZITA_CONVOLVER_INCLUDE zita-convolver.h)
find_library(ZITA_CONVOLVER_LIBRARY zita-convolver)
if(TARGET PkgConfig::FFTW3F)
    target_link_libraries(${name} PRIVATE PkgConfig::FFTW3F)
    target_compile_definitions(${name} PRIVATE VLK_HAVE_FFTW=1)
    if(ZITA_CONVOLVER_INCLUDE AND ZITA_CONVOLVER_LIBRARY)
        target_include_directories(${name} SYSTEM PRIVATE ${ZITA_CONVOLVER_INCLUDE})
        target_link_libraries(${name} PRIVATE ${ZITA_CONVOLVER_LIBRARY})
        target_compile_definitions(${name} PRIVATE VLK_HAVE_ZITA=1)
    endif()
endif()
