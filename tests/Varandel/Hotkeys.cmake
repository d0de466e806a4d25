# Global shortcuts: the app's bindings and chords alone, and on a private X server with XTest, in
# this process and in the built app.
varandel_test(VarandelHotkeysTests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/HotkeysTests.cpp
  DEPS VarandelApp)

varandel_test(VarandelHotkeysDesktopTests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/HotkeysDesktopTests.cpp
  DEPS VarandelApp DesktopTestSupport
  LABELS desktop)
target_compile_definitions(VarandelHotkeysDesktopTests PRIVATE VARANDEL_BINARY="$<TARGET_FILE:varandel>"
  VARANDEL_BUNDLE_IDENTIFIER="${VARANDEL_BUNDLE_IDENTIFIER}")
add_dependencies(VarandelHotkeysDesktopTests varandel)
