# The command line end to end: the built varandel run as a separate process against the app's
# commands served from the test, and the commands' handlers over a recording target.
varandel_test(VarandelCommandLineTests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/CommandLineTests.cpp ${CMAKE_CURRENT_SOURCE_DIR}/AppCommandsTests.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/ControlSocketFairnessTests.cpp
  DEPS VarandelAppCore)
target_compile_definitions(VarandelCommandLineTests PRIVATE VARANDEL_BINARY="$<TARGET_FILE:varandel>"
  VARANDEL_DESKTOP_ENTRY="${PROJECT_SOURCE_DIR}/src/Varandel/varandel.desktop"
  VARANDEL_STATIC_CLIENT=$<BOOL:$<TARGET_PROPERTY:varandel,VARANDEL_STATIC_CLIENT>>)
add_dependencies(VarandelCommandLineTests varandel)
