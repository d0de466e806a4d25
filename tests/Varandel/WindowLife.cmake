# Windows coming and going under the app as a user runs it, on a private X server.
varandel_test(VarandelWindowLifeTests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/WindowLifeDesktopTests.cpp
  DEPS VarandelApp DesktopTestSupport
  LABELS desktop)
target_compile_definitions(VarandelWindowLifeTests PRIVATE VARANDEL_BINARY="$<TARGET_FILE:varandel>"
  VARANDEL_BUNDLE_IDENTIFIER="${VARANDEL_BUNDLE_IDENTIFIER}")
add_dependencies(VarandelWindowLifeTests varandel)
