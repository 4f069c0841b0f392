// Memory handles of the stand-in host: each one a block of exactly its size (so that a read past
// its end shows in a sanitizer build), with its owner, name and lock count, and a record of every
// misuse.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "AEHostTypes.h"

namespace sae {

struct HandleInfo {
    AEGP_PluginID owner = 0;
    std::string name;
    AEGP_MemSize size = 0;
    int locks = 0;
};

class MemoryTable {
public:
    MemoryTable() = default;
    ~MemoryTable();
    MemoryTable(const MemoryTable&) = delete;
    MemoryTable& operator=(const MemoryTable&) = delete;

    A_Err New(AEGP_PluginID owner, const char* name, AEGP_MemSize size, AEGP_MemFlag flags,
              AEGP_MemHandle* handle);
    A_Err Free(AEGP_MemHandle handle);
    A_Err Lock(AEGP_MemHandle handle, void** data);
    A_Err Unlock(AEGP_MemHandle handle);
    A_Err Size(AEGP_MemHandle handle, AEGP_MemSize* size);
    A_Err Resize(const char* name, AEGP_MemSize size, AEGP_MemHandle handle);

    // A handle the host makes itself (texts and paths it hands over, options of a project).
    AEGP_MemHandle NewWithBytes(AEGP_PluginID owner, const char* name, const void* bytes,
                                size_t size);
    // Contents of a live, unlocked-or-locked handle; empty when the handle is unknown.
    std::vector<unsigned char> Bytes(AEGP_MemHandle handle) const;
    bool IsLive(AEGP_MemHandle handle) const;
    const HandleInfo* Info(AEGP_MemHandle handle) const;

    // Requests above this size fail as out of memory.
    void SetAllocationLimit(AEGP_MemSize limit) { limit_ = limit; }
    // The host refused to free `handle` (a fault it was given): the handle stays, by the host's
    // doing, until a later free of it succeeds.
    void NoteRefusedFree(AEGP_MemHandle handle);

    // ---- What the plug-in did ----
    long created() const { return created_; }
    long freed() const { return freed_; }
    // Live handles and the locks they still hold.
    long live() const { return static_cast<long>(blocks_.size()); }
    // Of the live handles, those the plug-in asked to free and the host refused.
    long liveRefusedFrees() const;
    long locksHeld() const;
    std::vector<HandleInfo> LiveHandles() const;
    const std::vector<std::string>& misuse() const { return misuse_; }
    // Sizes asked for, in order, including refused ones.
    const std::vector<AEGP_MemSize>& requests() const { return requests_; }
    // Requests refused for being above the allocation limit.
    long refused() const { return refused_; }

private:
    struct Block {
        HandleInfo info;
        void* data = nullptr;
    };
    Block* Find(AEGP_MemHandle handle, const char* operation);

    std::unordered_map<const void*, Block*> blocks_;
    std::unordered_set<const void*> refusedFrees_;
    std::vector<std::string> misuse_;
    std::vector<AEGP_MemSize> requests_;
    AEGP_MemSize limit_ = UINT64_MAX;
    long created_ = 0;
    long freed_ = 0;
    long refused_ = 0;
};

}  // namespace sae
