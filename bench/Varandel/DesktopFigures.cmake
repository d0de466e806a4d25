# The app as a user meets it, timed from outside on a private X server: each figure beside its target.
varandel_bench(varandel_desktop_figures_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/DesktopFiguresBench.cpp
  DEPS DesktopTestSupport)
target_compile_definitions(varandel_desktop_figures_bench PRIVATE VARANDEL_BINARY="$<TARGET_FILE:varandel>"
  VARANDEL_BUNDLE_IDENTIFIER="${VARANDEL_BUNDLE_IDENTIFIER}")
add_dependencies(varandel_desktop_figures_bench varandel)
