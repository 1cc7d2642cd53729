# corvo_add_library(<name> SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# A static library whose folder is its include root (headers are included as "Name.h").
function(corvo_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
endfunction()

# corvo_add_test(<name> SOURCES ... LIBS ... [LABELS unit|device|ui] [TIMEOUT s] [WHOLE])
# One GoogleTest executable; each test case is its own CTest test. Tests labelled
# "ui" get a QApplication (offscreen), the others a QCoreApplication. WHOLE also runs the
# executable whole as one more test, <name>.whole, as a developer runs it: its test cases one
# after another in one process.
function(corvo_add_test name)
  cmake_parse_arguments(ARG "WHOLE" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  if("ui" IN_LIST ARG_LABELS)
    set(test_main corvo_test_main_widgets)
  else()
    set(test_main corvo_test_main)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} ${test_main} GTest::gmock GTest::gtest)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT ${ARG_TIMEOUT}
               ENVIRONMENT "QT_QPA_PLATFORM=offscreen;CORVO_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  if(ARG_WHOLE)
    add_test(NAME ${name}.whole COMMAND ${name})
    set_tests_properties(${name}.whole PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT ${ARG_TIMEOUT}
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;CORVO_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  endif()
endfunction()
