# vantory_add_test(NAME SOURCES file... LIBS lib... [LABELS label...])
# One CTest test per GoogleTest executable. The label "thread" marks tests that
# also run in the ThreadSanitizer build; the target "thread_tests" builds them.
find_package(GTest REQUIRED)

if(NOT TARGET thread_tests)
  add_custom_target(thread_tests)
endif()

# The sanitizer suppressions every test process reads: an object library, so the
# linker keeps them whatever the test uses.
if(NOT TARGET vantory_sanitizer_suppressions)
  add_library(vantory_sanitizer_suppressions OBJECT ${CMAKE_SOURCE_DIR}/tests/support/SanitizerSuppressions.cpp)
endif()

function(vantory_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  # TestHome.cpp gives every test process a home of its own (never the user's).
  add_executable(${name} ${ARG_SOURCES} ${CMAKE_SOURCE_DIR}/tests/support/TestHome.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} vantory_sanitizer_suppressions GTest::gmock
    GTest::gtest_main Threads::Threads)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;SDL_AUDIODRIVER=dummy;QTWEBENGINE_DISABLE_SANDBOX=1")
  if(ARG_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
    if("thread" IN_LIST ARG_LABELS)
      add_dependencies(thread_tests ${name})
    endif()
  endif()
endfunction()
