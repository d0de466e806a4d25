# The app's logic without a window or an X connection: settings object, rules from the command
# line, practice list, release notes.
varandel_test(VarandelAppCoreTests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/AppSettingsTests.cpp ${CMAKE_CURRENT_SOURCE_DIR}/RulesCommandTests.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/PracticeTests.cpp ${CMAKE_CURRENT_SOURCE_DIR}/ReleaseNotesTests.cpp
  DEPS VarandelAppCore)
