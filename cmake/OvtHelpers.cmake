# ovt_add_gtest(NAME SOURCES ... LIBS ... [LABELS ...] [GUI] [SERIAL]): a GoogleTest program
# registered with CTest, one CTest test per test case, linked with the shared test support of
# tests/support. GUI tests carry the label gui; the test command runs the whole suite under
# xvfb-run, so they get a display. SERIAL tests never run beside another test (for tests that drive
# the real pointer and keyboard).
function(ovt_add_gtest name)
  cmake_parse_arguments(T "GUI;SERIAL" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} ovttest_support GTest::gtest GTest::gtest_main
                        GTest::gmock)
  set(labels ${T_LABELS})
  if(T_GUI)
    list(APPEND labels gui)
    # Waits for the display and holds it for the program's whole run (see the file).
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/ovtTestDisplay.cpp)
    target_link_libraries(${name} PRIVATE X11)
  endif()
  set(serial FALSE)
  if(T_SERIAL)
    set(serial TRUE)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  # Labels and environment are set by a script of our own that CTest runs after the discovered
  # tests are added: list values passed through gtest_discover_tests' PROPERTIES get split into
  # separate arguments (the environment was lost and an empty label list became "ENVIRONMENT").
  set(props_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
  file(WRITE ${props_file}
"foreach(t IN LISTS ${name}_TESTS)
  set_tests_properties(\"\${t}\" PROPERTIES LABELS \"${labels}\" RUN_SERIAL ${serial}
    ENVIRONMENT \"OVT_TEST_BIN_DIR=${OVT_BIN_DIR};OVT_SOURCE_DIR=${CMAKE_SOURCE_DIR}\")
endforeach()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${props_file})
endfunction()

# ovt_add_plugin(NAME ENTRY <symbol> SOURCES ... LIBS ...): a plug-in loaded by a host with dlopen.
# Built as NAME.so into the bin folder next to the encoder stand-in. Only ENTRY is exported:
# everything compiles with hidden visibility, the static libraries' symbols are kept local, and the
# link refuses undefined symbols so a missing piece shows at build time, not inside a host. A test
# checks the built file exports exactly ENTRY.
function(ovt_add_plugin name)
  cmake_parse_arguments(P "" "ENTRY" "SOURCES;LIBS" ${ARGN})
  add_library(${name} MODULE ${P_SOURCES})
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".so"
                        CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(${name} PRIVATE ${P_LIBS})
  # Hidden visibility is not enough on its own: members of classes that library headers declare
  # visible (and template instances of the standard library) are emitted visible when a build
  # does not inline them, as unoptimised builds do. A version script keeps only the entry.
  set(exports_file ${CMAKE_CURRENT_BINARY_DIR}/${name}.exports)
  # Written only when it changes: the module is linked again whenever the file is newer, and a
  # rebuild must not replace a module a running host has loaded for nothing.
  file(CONFIGURE OUTPUT ${exports_file} CONTENT "{ global: ${P_ENTRY}; local: *; };\n")
  target_link_options(${name} PRIVATE -Wl,--exclude-libs,ALL -Wl,--no-undefined
                      -Wl,--version-script=${exports_file})
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${exports_file})
  add_dependencies(${name} fftorlin)
  add_test(NAME ${name}.ExportsOnlyItsEntryPoint
           COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-plugin-exports.sh $<TARGET_FILE:${name}> ${P_ENTRY})
endfunction()
