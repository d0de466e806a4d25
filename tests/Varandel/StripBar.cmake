# The strip bar, its timeline, the tab bars and the levels display: their logic without a toolkit,
# against in-memory windows, a recording window manager and a virtual clock.
varandel_test(VarandelStripBarTests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/StripBar/StripBarModelTests.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/StripBar/StripBarPanelTests.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/StripBar/StripOverlayTests.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/StripBar/TabBarsTests.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/StripBar/StripLevelsTests.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/StripBar/StripBarOverlaysTests.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/StripBar/StripBarEngineTests.cpp
  DEPS VarandelApp VarandelEngineTestPlatform)

# The bar and the levels display drawn with Qt, off screen.
varandel_test(VarandelStripBarViewTests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/StripBar/StripBarViewTests.cpp ${CMAKE_CURRENT_SOURCE_DIR}/StripBar/StripBarQtLeaks.cpp
  DEPS VarandelUI VarandelApp Qt6::Widgets)
