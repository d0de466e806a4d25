# On a private X server: the app composed with its overlay layer, choosing windows in the strip
# bar, the tab bars and the edge tabs with keys and clicks typed through XTest, while the layout
# each choice makes wires those overlays afresh.
varandel_test(VarandelCallbackRewiringTests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/CallbackRewiringDesktopTests.cpp
  DEPS VarandelUI DesktopTestSupport
  LABELS desktop)
target_include_directories(VarandelCallbackRewiringTests PRIVATE ${PROJECT_SOURCE_DIR}/tests/Varandel)
