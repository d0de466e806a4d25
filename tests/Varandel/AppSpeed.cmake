# The app process on a private X server, as pagers and the command line see it: the desktop's
# geometry it publishes and the state it reports.
varandel_test(VarandelAppSpeedTests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/AppSpeedTests.cpp
  DEPS HostDesktop DesktopTestSupport Json
  LABELS desktop)
target_compile_definitions(VarandelAppSpeedTests PRIVATE VARANDEL_BINARY="$<TARGET_FILE:varandel>"
  VARANDEL_BUNDLE_IDENTIFIER="${VARANDEL_BUNDLE_IDENTIFIER}" VARANDEL_VERSION="${PROJECT_VERSION}")
add_dependencies(VarandelAppSpeedTests varandel)
