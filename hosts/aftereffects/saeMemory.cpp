/*
 * Keeps a table of heap blocks behind opaque handles and notes each wrong use instead of crashing
 * on it. A handle is the address of its Block, and that address is also the key of the table, so a
 * handle is looked up before it is followed. New and Resize record the size asked for and test it
 * against the limit before they allocate. Free, Lock, Unlock, Size and Resize share one lookup
 * that logs an unknown handle, while the const queries log nothing. Lock counts live in the block
 * and decide what Free, Unlock and Resize report.
 */
#include "saeMemory.h"

#include <cstdlib>
#include <cstring>

namespace sae {

namespace {

// The size type of the API can be wider than size_t, so a size that would be cut short by the cast
// is refused here.
void* Allocate(AEGP_MemSize size)
{
    if (size > SIZE_MAX)
        return nullptr;
    // A zero-size handle still gets a distinct block.
    return std::malloc(size ? static_cast<size_t>(size) : 1);
}

// Turns the handle into a plain address for lookup without reading through it, so a stale or
// foreign handle can be tested.
const void* Key(AEGP_MemHandle handle) { return static_cast<const void*>(handle); }

}  // namespace

// Blocks still in the table are released here without a misuse entry, so leaks have to be read
// from live() or LiveHandles() before this runs.
MemoryTable::~MemoryTable()
{
    for (auto& entry : blocks_) {
        std::free(entry.second->data);
        delete entry.second;
    }
}

// Returns null for a handle not in the table, after logging the operation's name; callers then
// return a parameter error.
MemoryTable::Block* MemoryTable::Find(AEGP_MemHandle handle, const char* operation)
{
    auto it = blocks_.find(Key(handle));
    if (it == blocks_.end()) {
        misuse_.push_back(std::string(operation) + " of an unknown handle");
        return nullptr;
    }
    return it->second;
}

A_Err MemoryTable::New(AEGP_PluginID owner, const char* name, AEGP_MemSize size, AEGP_MemFlag flags,
                       AEGP_MemHandle* handle)
{
    // Recorded before any check, so a request with a null handle pointer or a refused size is
    // listed too.
    requests_.push_back(size);
    if (!handle)
        return A_Err_PARAMETER;
    *handle = nullptr;
    // A size equal to the limit still passes.
    if (size > limit_) {
        ++refused_;
        return A_Err_ALLOC;
    }
    void* data = Allocate(size);
    if (!data)
        return A_Err_ALLOC;
    if (flags & AEGP_MemFlag_CLEAR)
        std::memset(data, 0, size ? static_cast<size_t>(size) : 1);
    Block* block = new Block();
    block->info.owner = owner;
    block->info.name = name ? name : "";
    block->info.size = size;
    block->data = data;
    // The key equals the handle given out below, which is what Find and Key rely on.
    blocks_[block] = block;
    ++created_;
    *handle = reinterpret_cast<AEGP_MemHandle>(block);
    return A_Err_NONE;
}

A_Err MemoryTable::Free(AEGP_MemHandle handle)
{
    Block* block = Find(handle, "free");
    if (!block)
        return A_Err_PARAMETER;
    // Freeing under a lock is logged but still carried out.
    if (block->info.locks != 0)
        misuse_.push_back("free of the locked handle \"" + block->info.name + "\"");
    blocks_.erase(block);
    // The address must leave this set as well, since a later block may get the same address and
    // would count as a refused free.
    refusedFrees_.erase(block);
    std::free(block->data);
    delete block;
    ++freed_;
    return A_Err_NONE;
}

void MemoryTable::NoteRefusedFree(AEGP_MemHandle handle)
{
    Block* block = Find(handle, "free");
    if (!block)
        return;
    // Asked under a lock, it is a misuse all the same.
    if (block->info.locks != 0)
        misuse_.push_back("free of the locked handle \"" + block->info.name + "\"");
    refusedFrees_.insert(Key(handle));
}

A_Err MemoryTable::Lock(AEGP_MemHandle handle, void** data)
{
    Block* block = Find(handle, "lock");
    if (!block || !data)
        return A_Err_PARAMETER;
    // Locks nest: two calls need two unlocks before the count is back at zero. The block does not
    // move while locked, because Resize refuses it.
    ++block->info.locks;
    *data = block->data;
    return A_Err_NONE;
}

A_Err MemoryTable::Unlock(AEGP_MemHandle handle)
{
    Block* block = Find(handle, "unlock");
    if (!block)
        return A_Err_PARAMETER;
    if (block->info.locks == 0) {
        misuse_.push_back("unlock of the unlocked handle \"" + block->info.name + "\"");
        return A_Err_PARAMETER;
    }
    --block->info.locks;
    return A_Err_NONE;
}

A_Err MemoryTable::Size(AEGP_MemHandle handle, AEGP_MemSize* size)
{
    Block* block = Find(handle, "size");
    if (!block || !size)
        return A_Err_PARAMETER;
    *size = block->info.size;
    return A_Err_NONE;
}

// The handle stays the same but its data moves, so a pointer from an earlier Lock is stale
// afterwards. The new memory is obtained before the old is released, so a failure leaves contents
// and size as they were.
A_Err MemoryTable::Resize(const char*, AEGP_MemSize size, AEGP_MemHandle handle)
{
    Block* block = Find(handle, "resize");
    if (!block)
        return A_Err_PARAMETER;
    if (block->info.locks != 0) {
        misuse_.push_back("resize of the locked handle \"" + block->info.name + "\"");
        return A_Err_PARAMETER;
    }
    requests_.push_back(size);
    if (size > limit_) {
        ++refused_;
        return A_Err_ALLOC;
    }
    void* data = Allocate(size);
    if (!data)
        return A_Err_ALLOC;
    // Going from 10 bytes to 4 keeps 4; going from 4 to 10 copies 4 and clears the other 6.
    const AEGP_MemSize kept = size < block->info.size ? size : block->info.size;
    std::memcpy(data, block->data, static_cast<size_t>(kept));
    if (size > kept)
        std::memset(static_cast<unsigned char*>(data) + kept, 0, static_cast<size_t>(size - kept));
    std::free(block->data);
    block->data = data;
    block->info.size = size;
    return A_Err_NONE;
}

// Goes through New, so the allocation limit applies and the handle counts in created() and
// requests(). Null means that it failed; bytes may be null only when size is 0.
AEGP_MemHandle MemoryTable::NewWithBytes(AEGP_PluginID owner, const char* name, const void* bytes,
                                         size_t size)
{
    AEGP_MemHandle handle = nullptr;
    if (New(owner, name, size, AEGP_MemFlag_NONE, &handle) != A_Err_NONE)
        return nullptr;
    if (size)
        std::memcpy(blocks_[Key(handle)]->data, bytes, size);
    return handle;
}

std::vector<unsigned char> MemoryTable::Bytes(AEGP_MemHandle handle) const
{
    auto it = blocks_.find(Key(handle));
    if (it == blocks_.end())
        return {};
    const unsigned char* p = static_cast<const unsigned char*>(it->second->data);
    return std::vector<unsigned char>(p, p + it->second->info.size);
}

bool MemoryTable::IsLive(AEGP_MemHandle handle) const { return blocks_.count(Key(handle)) != 0; }

// The pointer leads into the block itself, so it is valid only until the handle is freed.
const HandleInfo* MemoryTable::Info(AEGP_MemHandle handle) const
{
    auto it = blocks_.find(Key(handle));
    return it == blocks_.end() ? nullptr : &it->second->info;
}

long MemoryTable::locksHeld() const
{
    long locks = 0;
    for (const auto& entry : blocks_)
        locks += entry.second->info.locks;
    return locks;
}

long MemoryTable::liveRefusedFrees() const
{
    // A handle leaves the set when it is freed, so every one in it is live.
    return static_cast<long>(refusedFrees_.size());
}

// Copies, in no particular order, since the table is unordered.
std::vector<HandleInfo> MemoryTable::LiveHandles() const
{
    std::vector<HandleInfo> out;
    for (const auto& entry : blocks_)
        out.push_back(entry.second->info);
    return out;
}

}  // namespace sae
