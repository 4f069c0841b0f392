# ovt_add_gtest(NAME SOURCES ... LIBS ... [LABELS ...] [GUI]): a GoogleTest program registered with
# CTest, one CTest test per test case. GUI tests carry the label gui; the test command runs the
# whole suite under xvfb-run, so they get a display.
function(ovt_add_gtest name)
  cmake_parse_arguments(T "GUI" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
  set(labels ${T_LABELS})
  if(T_GUI)
    list(APPEND labels gui)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${labels}"
                       ENVIRONMENT "OVT_TEST_BIN_DIR=${OVT_BIN_DIR};OVT_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endfunction()
