# The app's part of diagnostics reports, without a window or an X connection.
varandel_test(VarandelAppReportsTests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/AppDiagnosticsTests.cpp
  DEPS VarandelAppCore)
