# Key to frames: the app's global shortcuts pressed through XTest on a private X server.
varandel_bench(varandel_hotkeys_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/HotkeysBench.cpp
  DEPS VarandelApp DesktopTestSupport)
