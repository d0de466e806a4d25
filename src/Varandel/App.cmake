# The executables of the app and what the library needs besides the modules.
find_package(ZLIB REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(SPEECHD REQUIRED IMPORTED_TARGET speech-dispatcher)
target_link_libraries(VarandelApp PRIVATE ZLIB::ZLIB PkgConfig::SPEECHD)

# The window manager itself, started through varandel.
add_executable(varandel-app ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
target_link_libraries(varandel-app PRIVATE VarandelApp VarandelUI)
# The engine's headers name functions emit(): Qt's keyword macros stay off here.
varandel_strict(varandel-app)

# The command line and the way in: answers commands without loading the desktop layer, and runs
# varandel-app (beside it) when it is to become the window manager.
add_executable(varandel ${CMAKE_CURRENT_SOURCE_DIR}/Front/main.cpp)
target_link_libraries(varandel PRIVATE VarandelAppCore Brevant BrevantCore HostFoundation Json)
varandel_strict(varandel)
# Every call starts a process, and most of a call's time is that start: linked statically and
# position-dependent, it maps no shared object and relocates nothing at start (a dynamically
# linked one spends a millisecond more here on loading libc and libm alone); unused sections are
# dropped. The few calls that need the system's shared libraries at run time open them from the
# same C library it was built against: the user database (a home folder when HOME is not set) and
# xkbcommon, opened when a key is first named. The linker says so for each.
# The sanitizers' run-time libraries are shared objects and the compiler refuses -static beside
# -fsanitize, so a sanitizer build links the client dynamically; VARANDEL_STATIC_CLIENT on the
# target says which it is.
if(VARANDEL_SANITIZE OR VARANDEL_FUZZ)
  target_link_options(varandel PRIVATE -Wl,--gc-sections -Wl,-O1)
else()
  target_link_options(varandel PRIVATE -static -no-pie -Wl,--gc-sections -Wl,-O1)
  set_target_properties(varandel PROPERTIES POSITION_INDEPENDENT_CODE OFF VARANDEL_STATIC_CLIENT ON)
endif()
add_dependencies(varandel varandel-app)

install(TARGETS varandel varandel-app RUNTIME DESTINATION bin)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/varandel.desktop DESTINATION share/applications)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/varandel-session.desktop DESTINATION share/xsessions RENAME varandel.desktop)

# The demo runner of scripts/run: a private headless X server, demo apps, Varandel, a screenshot.
add_executable(varandel-demo ${CMAKE_CURRENT_SOURCE_DIR}/Demo/main.cpp)
target_link_libraries(varandel-demo PRIVATE VarandelApp)
varandel_strict(varandel-demo)
