# The settings panes: their logic without a toolkit, and the panes drawn offscreen.
varandel_test(VarandelSettingsPanesTests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/SettingsPanesTests.cpp ${CMAKE_CURRENT_SOURCE_DIR}/SettingsPanesRulesTests.cpp
  DEPS VarandelApp VarandelAppCore)
varandel_test(VarandelSettingsPanesRenderTests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/SettingsPanesRenderTests.cpp
  DEPS VarandelUI VarandelApp VarandelAppCore)
varandel_test(VarandelSettingsPanesLiveTests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/SettingsPanesLiveTests.cpp
  DEPS VarandelApp VarandelEngineTestPlatform)
