# The Overview as the overlay controller's child: opened by the engine's action through the real
# controller over the in-memory platform, its Escape claims and its app icons.
varandel_test(VarandelOverviewHookupTests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/OverviewHookupTests.cpp
  DEPS VarandelApp VarandelEngineTestPlatform)
