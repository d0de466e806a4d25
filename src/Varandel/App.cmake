# The executables of the app and what the library needs besides the modules.
find_package(ZLIB REQUIRED)
target_link_libraries(VarandelApp PRIVATE ZLIB::ZLIB)

# The window manager itself.
add_executable(varandel ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
target_link_libraries(varandel PRIVATE VarandelApp)
varandel_strict(varandel)

# The demo runner of scripts/run: a private headless X server, demo apps, Varandel, a screenshot.
add_executable(varandel-demo ${CMAKE_CURRENT_SOURCE_DIR}/Demo/main.cpp)
target_link_libraries(varandel-demo PRIVATE VarandelApp)
varandel_strict(varandel-demo)
