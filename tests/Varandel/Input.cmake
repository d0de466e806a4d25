# The input source, scroll tap, swipe recogniser and window previews: their logic alone, and on a
# private X server with synthetic input, end to end with the app.
varandel_test(VarandelInputTests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/InputLogicTests.cpp
  DEPS VarandelApp)

varandel_test(VarandelInputDesktopTests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/InputDesktopTests.cpp
  DEPS VarandelApp DesktopTestSupport
  LABELS desktop)
