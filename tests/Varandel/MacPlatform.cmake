# The platform pieces of the app on the desktop layer: accessibility readers and window facts,
# app observers, the private-call stand-ins, displays and coordinates, the scheduler.
varandel_test(VarandelMacPlatformTests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/MacSchedulerTests.cpp ${CMAKE_CURRENT_SOURCE_DIR}/CoordsTests.cpp
  DEPS VarandelApp)

varandel_test(VarandelMacDesktopTests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/MacDesktopTests.cpp
  DEPS VarandelApp DesktopTestSupport
  LABELS desktop)
