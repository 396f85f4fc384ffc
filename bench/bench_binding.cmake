# The binding's benchmark drives the Processor, whose editor half lives in the editor library.
foreach(lib vlk_binding vlk_editor)
    if(TARGET ${lib})
        target_link_libraries(${name} PRIVATE ${lib})
    endif()
endforeach()
