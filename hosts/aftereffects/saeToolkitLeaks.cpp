// The plug-in starts and ends the GUI toolkit for every render and dialog. The toolkit keeps a few
// allocations of its own libraries from each start, which the leak checker of a sanitizer build
// would report against the host program; they are none of the plug-in's or the host's.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions()
{
    return "leak:wxInitializeStockLists\nleak:libdbus-1.so\nleak:libglib-2.0.so\n"
           "leak:libgobject-2.0.so\nleak:libgtk-3.so\nleak:libgdk-3.so\nleak:libfontconfig.so\n"
           "leak:libatk-bridge-2.0.so\n";
}
