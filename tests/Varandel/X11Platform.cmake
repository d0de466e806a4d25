# The platform pieces of the app on the desktop layer: accessibility readers and window facts,
# app observers, the private-call stand-ins, displays and coordinates, the scheduler.
varandel_test(VarandelX11PlatformTests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/X11SchedulerTests.cpp ${CMAKE_CURRENT_SOURCE_DIR}/CoordsTests.cpp
  DEPS VarandelApp)

varandel_test(VarandelX11DesktopTests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/X11DesktopTests.cpp
  DEPS VarandelApp DesktopTestSupport
  LABELS desktop)
