# kolvane_add_test(NAME SOURCES files... LIBS libs... [LABELS labels...] [THREADS])
#
# Adds a GoogleTest executable run by ctest. THREADS marks a test that
# exercises real threads: it gets the label "threads" and is also built and
# run in the ThreadSanitizer build (target threaded_tests).
# Tests run with the offscreen Qt platform so they need no display.
function(kolvane_add_test name)
  cmake_parse_arguments(T "THREADS" "" "SOURCES;LIBS;LABELS" ${ARGN})
  if(KOLVANE_TSAN AND NOT T_THREADS)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name})
  set(labels ${T_LABELS})
  if(T_THREADS)
    list(APPEND labels threads)
    set_property(GLOBAL APPEND PROPERTY KOLVANE_THREADED_TESTS ${name})
  endif()
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    TIMEOUT 300)
  if(labels)
    set_tests_properties(${name} PROPERTIES LABELS "${labels}")
  endif()
endfunction()

# kolvane_add_library(NAME SOURCES files... [PUBLIC_LIBS libs...])
# A module library; its headers are included as "module/header.h".
function(kolvane_add_library name)
  cmake_parse_arguments(L "" "" "SOURCES;PUBLIC_LIBS" ${ARGN})
  set(cpp ${L_SOURCES})
  list(FILTER cpp INCLUDE REGEX "\\.cpp$")
  if(cpp)
    add_library(${name} STATIC ${L_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${L_PUBLIC_LIBS})
  else()
    # A module with no code yet still gives its dependents a target.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${L_PUBLIC_LIBS})
  endif()
endfunction()

function(kolvane_finish_tests)
  get_property(threaded GLOBAL PROPERTY KOLVANE_THREADED_TESTS)
  if(threaded)
    add_custom_target(threaded_tests DEPENDS ${threaded})
  else()
    add_custom_target(threaded_tests)
  endif()
endfunction()

# kolvane_program_command(VAR target)
# The shell command with which a test starts one of our programs: through
# the cross-compiling emulator when the programs cannot run here natively.
function(kolvane_program_command var target)
  set(command "$<TARGET_FILE:${target}>")
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " emulator)
    set(command "${emulator} ${command}")
  endif()
  set(${var} "${command}" PARENT_SCOPE)
endfunction()
