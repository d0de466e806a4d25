#The Overview : its model, layout, controller and view logic over the in - memory platform, and its
#widgets rendered off screen.
varandel_test(VarandelOverviewTests SOURCES ${CMAKE_CURRENT_SOURCE_DIR} /
              OverviewModelTests.cpp ${CMAKE_CURRENT_SOURCE_DIR} /
              OverviewLayoutTests.cpp ${CMAKE_CURRENT_SOURCE_DIR} /
              OverviewControllerTests.cpp ${CMAKE_CURRENT_SOURCE_DIR} /
              OverviewViewLogicTests.cpp DEPS VarandelApp VarandelEngineTestPlatform)

    varandel_test(VarandelOverviewWidgetTests SOURCES ${CMAKE_CURRENT_SOURCE_DIR} /
                  OverviewWidgetTests.cpp DEPS VarandelUI VarandelEngineTestPlatform)

# On a private X server: the engine composed as the app composes it, the Overview behind its
# presenter, a window found by its title and focused with Return.
varandel_test(VarandelOverviewDesktopTests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/OverviewDesktopTests.cpp
  DEPS VarandelApp DesktopTestSupport
  LABELS desktop)

# The real panel drawn by Qt on the private server: keys typed through XTEST find a window.
varandel_test(VarandelOverviewPanelDesktopTests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/OverviewPanelDesktopTests.cpp
  DEPS VarandelUI DesktopTestSupport
  LABELS desktop)
