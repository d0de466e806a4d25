# The app process as a user meets it on a private X server: its release notes, diagnostics report,
# key names and refusals, asked through the built command line.
add_executable(varandel_test_portal ${CMAKE_CURRENT_SOURCE_DIR}/SettingsPortalMain.cpp)
target_link_libraries(varandel_test_portal PRIVATE Qt6::DBus Qt6::Core)
varandel_strict(varandel_test_portal)

varandel_test(VarandelAppLiveTests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/AppLiveTests.cpp
  DEPS HostDesktop DesktopTestSupport Json
  LABELS desktop)
target_compile_definitions(VarandelAppLiveTests PRIVATE VARANDEL_BINARY="$<TARGET_FILE:varandel>"
  VARANDEL_APP_BINARY="$<TARGET_FILE:varandel-app>" VARANDEL_TEST_PORTAL="$<TARGET_FILE:varandel_test_portal>"
  VARANDEL_BUNDLE_IDENTIFIER="${VARANDEL_BUNDLE_IDENTIFIER}")
add_dependencies(VarandelAppLiveTests varandel varandel-app varandel_test_portal)
