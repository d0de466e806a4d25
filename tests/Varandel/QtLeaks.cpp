// Libraries under Qt keep a few allocations of their own until the process ends (fontconfig's
// pattern cache, the D-Bus library's connection data): the leak checker of the sanitizer build is
// told so, and still reports every leak of ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}
