# The edge tabs and jump labels: their logic over the in-memory engine platform, their views
# rendered off screen, and the jump labels on a private X server.
varandel_test(VarandelEdgeTabLogicTests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/EdgeTabLogicTests.cpp ${CMAKE_CURRENT_SOURCE_DIR}/JumpLabelLogicTests.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/EdgeTabPointerTests.cpp
  DEPS VarandelApp VarandelEngineTestPlatform)

varandel_test(VarandelEdgeTabViewTests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/EdgeTabViewTests.cpp ${CMAKE_CURRENT_SOURCE_DIR}/EdgeTabQtLeaks.cpp
  DEPS VarandelUI VarandelEngineTestPlatform)
# The engine's test desktop has a member named emit, which Qt's keywords would take for theirs.

# Keys typed through XTest into the labels' panels on a private X server.
varandel_test(VarandelJumpLabelDesktopTests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/JumpLabelDesktopTests.cpp ${CMAKE_CURRENT_SOURCE_DIR}/EdgeTabDesktopTests.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/EdgeTabQtLeaks.cpp
  DEPS VarandelUI DesktopTestSupport
  LABELS desktop)
