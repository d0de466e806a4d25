# The app's part of diagnostics reports, without a window or an X connection.
varandel_test(VarandelAppReportsTests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/AppDiagnosticsTests.cpp
  DEPS VarandelAppCore)

# The desktop's setup as a private X server has it.
varandel_test(VarandelAppReportsDesktopTests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/DesktopSetupTests.cpp
  DEPS VarandelApp DesktopTestSupport
  LABELS desktop)
