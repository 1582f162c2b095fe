# Runs the program without a window system: it must say why on its error
# output and end with a failure status, so scripts and launchers see it.
# cmake -DPROGRAM=<path> -DHOME_DIR=<folder> -P NoWindowSystem.cmake
# The program runs with HOME and the XDG folders in HOME_DIR, made anew here.
file(REMOVE_RECURSE ${HOME_DIR})
foreach(sub home config data cache state runtime)
  file(MAKE_DIRECTORY ${HOME_DIR}/${sub})
endforeach()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM
          HOME=${HOME_DIR}/home XDG_CONFIG_HOME=${HOME_DIR}/config XDG_DATA_HOME=${HOME_DIR}/data
          XDG_CACHE_HOME=${HOME_DIR}/cache XDG_STATE_HOME=${HOME_DIR}/state
          XDG_RUNTIME_DIR=${HOME_DIR}/runtime
          ${PROGRAM}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors
  TIMEOUT 50)
message(STATUS "exit status: ${status}; error output: ${errors}")
if(NOT errors MATCHES "ERROR: Failed to initialize GDI\\+ library!")
  message(FATAL_ERROR "the start-up error was not printed")
endif()
if(NOT status MATCHES "^[0-9]+$" OR status EQUAL 0)
  message(FATAL_ERROR "the program did not end with a failure status (${status})")
endif()
