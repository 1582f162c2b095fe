# vantory_carried_library(TARGET): a shared library the program carries into
# its work folder. Built with hidden symbols into VANTORY_CARRIED_DIR, it finds
# the libraries it needs beside itself (RUNPATH $ORIGIN) and exports nothing
# of the static libraries it holds.
function(vantory_carried_library target)
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY ${VANTORY_CARRIED_DIR}
    BUILD_WITH_INSTALL_RPATH ON
    INSTALL_RPATH "$ORIGIN")
  target_link_options(${target} PRIVATE -Wl,--exclude-libs,ALL -Wl,--no-undefined)
endfunction()
