# The snapshot command's images and the state dump's overlay keys: which images, in which order and
# showing what, over the in-memory engine with a recording renderer; the images Qt draws, offscreen;
# and the commands against the app running on a private X server.
varandel_test(VarandelSnapshotsTests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Snapshots/SnapshotsTests.cpp
  DEPS VarandelApp VarandelEngineTestPlatform)
target_include_directories(VarandelSnapshotsTests PRIVATE ${PROJECT_SOURCE_DIR}/tests/Varandel
  ${PROJECT_SOURCE_DIR}/tests/VarandelEngine)

varandel_test(VarandelSnapshotsQtTests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Snapshots/SnapshotsQtTests.cpp
  DEPS VarandelUI VarandelEngineTestPlatform)
target_include_directories(VarandelSnapshotsQtTests PRIVATE ${PROJECT_SOURCE_DIR}/tests/Varandel
  ${PROJECT_SOURCE_DIR}/tests/VarandelEngine)

varandel_test(VarandelSnapshotsEndToEndTests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Snapshots/SnapshotsEndToEndTests.cpp
  DEPS VarandelApp DesktopTestSupport
  LABELS desktop)
target_compile_definitions(VarandelSnapshotsEndToEndTests PRIVATE VARANDEL_BINARY="$<TARGET_FILE:varandel>"
  VARANDEL_BUNDLE_IDENTIFIER="${VARANDEL_BUNDLE_IDENTIFIER}")
add_dependencies(VarandelSnapshotsEndToEndTests varandel)
