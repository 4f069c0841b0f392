// What a plug-in keeps between host calls: its host object (and through it the current session),
// a codec settings record and the frame conversion buffer.
#pragma once

#include <string>

class ovtHost;
class wxCodecInfo;

class bvHostSession {
public:
    bvHostSession() = default;
    // Deletes the host's current session, then the host, then the record; never the buffer,
    // which belongs to the entry point (heap block or host memory handle).
    ~bvHostSession();
    bvHostSession(const bvHostSession&) = delete;
    bvHostSession& operator=(const bvHostSession&) = delete;

    // Forgets host, record, buffer and dialog flag without deleting anything.
    void reset();

    ovtHost* host = nullptr;      // owned
    wxCodecInfo* info = nullptr;  // owned
    void* pixBuffer = nullptr;    // not owned
    unsigned char optionsDialogOpened = 0;
    std::string reportText;  // handed to the session log by the exporter
};
