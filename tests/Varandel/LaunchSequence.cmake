# The launch sequence, the composition root's settings subscription and the spoken announcements,
# over the engine's in-memory platform.
varandel_test(VarandelLaunchTests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/LaunchSequenceTests.cpp
  DEPS VarandelApp VarandelEngineTestPlatform)
