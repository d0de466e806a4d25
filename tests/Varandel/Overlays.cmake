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

# On a private X server, each with its own QApplication connected to that server.
varandel_test(VarandelOverlayPanelDesktopTests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Overlays/OverlayPanelDesktopTests.cpp
  DEPS VarandelUI DesktopTestSupport
  LABELS desktop)
target_include_directories(VarandelOverlayPanelDesktopTests PRIVATE ${PROJECT_SOURCE_DIR}/tests/Varandel)

varandel_test(VarandelFocusOverlayDesktopTests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Overlays/FocusOverlayDesktopTests.cpp
  DEPS VarandelUI DesktopTestSupport
  LABELS desktop)
target_include_directories(VarandelFocusOverlayDesktopTests PRIVATE ${PROJECT_SOURCE_DIR}/tests/Varandel)
# The engine's headers name functions emit(): Qt's keyword macros stay off where both meet.

# Every overlay kind shown by the running app on a private X server, with and without a compositing
# manager, read back from the server's pixels (and the panels' shapes).
pkg_check_modules(OVERLAY_LIVE_XCB REQUIRED IMPORTED_TARGET xcb-shape)
varandel_test(VarandelOverlayLiveTests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Overlays/OverlayLiveTests.cpp
  DEPS VarandelApp DesktopTestSupport PkgConfig::OVERLAY_LIVE_XCB
  LABELS desktop)
target_include_directories(VarandelOverlayLiveTests PRIVATE ${PROJECT_SOURCE_DIR}/tests/Varandel)
target_compile_definitions(VarandelOverlayLiveTests PRIVATE VARANDEL_BINARY="$<TARGET_FILE:varandel>"
  VARANDEL_BUNDLE_IDENTIFIER="${VARANDEL_BUNDLE_IDENTIFIER}")
add_dependencies(VarandelOverlayLiveTests varandel varandel-app)

# The app's texts read as a Linux user meets them.
varandel_test(VarandelOverlayTextsHonestTests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/OverlayTextsHonestTests.cpp
  DEPS VarandelApp)
target_compile_definitions(VarandelOverlayTextsHonestTests PRIVATE VARANDEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
