# The Overview as the overlay controller's child: opened by the engine's action through the real
# controller over the in-memory platform, its Escape claims and its app icons.
varandel_test(VarandelOverviewHookupTests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/OverviewHookupTests.cpp
  DEPS VarandelApp VarandelEngineTestPlatform)

# On a private X server: the app composed with its overlay layer, the Overview drawn by Qt there,
# opened with the overview action and driven with keys typed through XTEST.
varandel_test(VarandelOverviewHookupDesktopTests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/OverviewHookupDesktopTests.cpp
  DEPS VarandelUI DesktopTestSupport
  LABELS desktop)
target_include_directories(VarandelOverviewHookupDesktopTests PRIVATE ${PROJECT_SOURCE_DIR}/tests/Varandel)

# The app's Overview factory with its real panel, offscreen, over the in-memory engine.
varandel_test(VarandelOverviewHookupViewTests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/OverviewHookupViewTests.cpp
  DEPS VarandelUI VarandelEngineTestPlatform)
target_include_directories(VarandelOverviewHookupViewTests PRIVATE ${PROJECT_SOURCE_DIR}/tests/Varandel)
