// Marks a plug-in's entry point: C linkage and the one symbol the shared object exports (the
// tree is built with hidden visibility).
#pragma once

#define BV_PLUGIN_ENTRY extern "C" __attribute__((visibility("default")))
