# The overlays: their logic over an in-memory stacking list and engine; their widgets rendered
# offscreen; and their panels on a private X server.
varandel_test(VarandelOverlayLogicTests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Overlays/OverlayLogicTests.cpp
  DEPS VarandelApp VarandelEngineTestPlatform)
target_include_directories(VarandelOverlayLogicTests PRIVATE ${PROJECT_SOURCE_DIR}/tests/Varandel
  ${PROJECT_SOURCE_DIR}/tests/VarandelEngine)

varandel_test(VarandelOverlayRenderTests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Overlays/OverlayRenderTests.cpp
  DEPS VarandelUI)
target_include_directories(VarandelOverlayRenderTests PRIVATE ${PROJECT_SOURCE_DIR}/tests/Varandel)
