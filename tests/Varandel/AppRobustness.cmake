# The app as a user meets it, as its own process on a private X server: faults in its entry points,
# its windows' X windows, one instance per user, launches detached from the command that made them.
varandel_test(VarandelAppRobustnessTests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/AppRobustnessTests.cpp
  DEPS VarandelApp DesktopTestSupport
  LABELS desktop)
target_compile_definitions(VarandelAppRobustnessTests PRIVATE VARANDEL_BINARY="$<TARGET_FILE:varandel>"
  VARANDEL_APP_BINARY="$<TARGET_FILE:varandel-app>" VARANDEL_BUNDLE_IDENTIFIER="${VARANDEL_BUNDLE_IDENTIFIER}")
add_dependencies(VarandelAppRobustnessTests varandel varandel-app)
