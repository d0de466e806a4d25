# The strip bar as the overlay controller's children, over the in-memory engine and recording
# windows: routing of the presenter's calls, the timeline's Escape claim and the reserved height.
varandel_test(VarandelStripBarHookupTests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/StripBarHookupTests.cpp
  DEPS VarandelApp VarandelEngineTestPlatform)
target_include_directories(VarandelStripBarHookupTests PRIVATE ${PROJECT_SOURCE_DIR}/tests/Varandel)

# On a private X server: the app composed with its overlay layer, the timeline drawn by Qt there,
# pinned with its action and driven with keys typed through XTest.
varandel_test(VarandelStripBarHookupDesktopTests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/StripBarHookupDesktopTests.cpp
  DEPS VarandelUI DesktopTestSupport
  LABELS desktop)
target_include_directories(VarandelStripBarHookupDesktopTests PRIVATE ${PROJECT_SOURCE_DIR}/tests/Varandel)
