# The frame writer and window system of the desktop, and the app end to end on a private X server.
varandel_test(VarandelFrameWriterTests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/FrameWriterTests.cpp
  DEPS VarandelApp)

varandel_test(VarandelWindowSystemTests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/WindowSystemTests.cpp
  DEPS VarandelApp DesktopTestSupport
  LABELS desktop)

varandel_test(VarandelEndToEndTests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/EndToEndTests.cpp ${CMAKE_CURRENT_SOURCE_DIR}/AppProcessTests.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/TestSyncTests.cpp
  DEPS VarandelApp DesktopTestSupport
  LABELS desktop)
target_compile_definitions(VarandelEndToEndTests PRIVATE VARANDEL_BINARY="$<TARGET_FILE:varandel>"
  VARANDEL_BUNDLE_IDENTIFIER="${VARANDEL_BUNDLE_IDENTIFIER}")
add_dependencies(VarandelEndToEndTests varandel)

varandel_test(VarandelDemoTests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/DemoTests.cpp
  DEPS VarandelApp)

varandel_test(VarandelDisplayHotplugTests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/DisplayHotplugTests.cpp
  DEPS VarandelApp DesktopTestSupport
  LABELS desktop)

# The app's commands run from the built varandel against the app on the private server.
varandel_test(VarandelAppCommandsDesktopTests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/AppCommandsDesktopTests.cpp
  DEPS VarandelApp DesktopTestSupport
  LABELS desktop)
target_compile_definitions(VarandelAppCommandsDesktopTests PRIVATE VARANDEL_BINARY="$<TARGET_FILE:varandel>")
add_dependencies(VarandelAppCommandsDesktopTests varandel)
