# The status menu, the welcome window, the app's windows and the kit's views. Their logic is tested
# without Qt; the views offscreen (QT_QPA_PLATFORM=offscreen).
varandel_test(StatusShellLogicTests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/StatusShellLogicTests.cpp ${CMAKE_CURRENT_SOURCE_DIR}/KitViewsLogicTests.cpp
  DEPS VarandelApp)
varandel_test(StatusShellUiTests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/StatusShellUiTests.cpp
  DEPS VarandelUI BrevantUI)
# The desktop's setup checks and the screen handover against a private X server.
varandel_test(StatusShellDesktopTests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/SetupChecksDesktopTests.cpp
  DEPS VarandelApp DesktopTestSupport
  LABELS desktop)
