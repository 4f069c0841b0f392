/*
 * Turns a slot number into a host suite pointer through one table and a cache held by each
 * handler. The typed accessors all go through Get, which asks the host only while the slot's cache
 * entry is null; the destructor walks the same cache to hand suites back. Table rows, Slot
 * enumerators and accessor types must stay in step.
 */
#include "AEGPSuiteHandler.h"

namespace {

struct SuiteName {
    const char* name;
    A_long version;
};

// Indexed by AEGP_SuiteHandler::Slot.
const SuiteName kSuites[] = {
    {kAEGPRegisterSuite, kAEGPRegisterSuiteVersion6},
    {kAEGPUtilitySuite, kAEGPUtilitySuiteVersion7},
    {kAEGPCommandSuite, kAEGPCommandSuiteVersion1},
    {kPFANSISuite, kPFANSISuiteVersion1},
    {kAEGPRQItemSuite, kAEGPRQItemSuiteVersion4},
    {kAEGPOutputModuleSuite, kAEGPOutputModuleSuiteVersion4},
    {kAEGPMemorySuite, kAEGPMemorySuiteVersion1},
    {kAEGPIOOutSuite, kAEGPIOOutSuiteVersion7},
    {kAEGPCompSuite, kAEGPCompSuiteVersion21},
    {kAEGPItemSuite, kAEGPItemSuiteVersion13},
    {kAEGPProjSuite, kAEGPProjSuiteVersion9},
    {kPFAppSuite, kPFAppSuiteVersion7},
    {kPFWorldSuite, kPFWorldSuiteVersion2},
};

}  // namespace

AEGP_SuiteHandler::AEGP_SuiteHandler(const SPBasicSuite* basic) : basic_(basic) {}

AEGP_SuiteHandler::~AEGP_SuiteHandler()
{
    if (!basic_)
        return;
    // A non-null entry marks a suite still held, so unused slots are skipped and a held one is
    // released once, however often it was read.
    for (int i = 0; i < kSlotCount; ++i)
        if (suites_[i])
            basic_->ReleaseSuite(kSuites[i].name, kSuites[i].version);
}

const void* AEGP_SuiteHandler::Get(Slot slot) const
{
    if (suites_[slot])
        return suites_[slot];
    // Relies on MissingSuiteError throwing: if it returned, the call below would go through a null
    // pointer.
    if (!basic_ || !basic_->AcquireSuite)
        MissingSuiteError();
    const void* suite = nullptr;
    const A_Err err = basic_->AcquireSuite(kSuites[slot].name, kSuites[slot].version, &suite);
    if (err != A_Err_NONE) {
        MissingSuiteError();
    } else if (!suite) {
        // Acquired as far as the host knows, but unusable: give it back before giving up.
        basic_->ReleaseSuite(kSuites[slot].name, kSuites[slot].version);
        MissingSuiteError();
    }
    // Stored only after both checks, so a failed slot stays null: the destructor skips it and a
    // later call asks the host again.
    suites_[slot] = suite;
    return suite;
}

// The cast is right only if the slot's row names that type's suite: kMemory is 6, and row 6 holds
// the memory suite, version 1.
#define OVT_SUITE_ACCESSOR(Type, Name, SlotName)                                                   \
    const Type* AEGP_SuiteHandler::Name() const { return static_cast<const Type*>(Get(SlotName)); }

OVT_SUITE_ACCESSOR(AEGP_RegisterSuite6, RegisterSuite6, kRegister)
OVT_SUITE_ACCESSOR(AEGP_UtilitySuite7, UtilitySuite7, kUtility)
OVT_SUITE_ACCESSOR(AEGP_CommandSuite1, CommandSuite1, kCommand)
OVT_SUITE_ACCESSOR(PF_ANSICallbacksSuite1, ANSICallbacksSuite1, kANSI)
OVT_SUITE_ACCESSOR(AEGP_RQItemSuite4, RQItemSuite4, kRQItem)
OVT_SUITE_ACCESSOR(AEGP_OutputModuleSuite4, OutputModuleSuite4, kOutputModule)
OVT_SUITE_ACCESSOR(AEGP_MemorySuite1, MemorySuite1, kMemory)
OVT_SUITE_ACCESSOR(AEGP_IOOutSuite7, IOOutSuite7, kIOOut)
OVT_SUITE_ACCESSOR(AEGP_CompSuite21, CompSuite21, kComp)
OVT_SUITE_ACCESSOR(AEGP_ItemSuite13, ItemSuite13, kItem)
OVT_SUITE_ACCESSOR(AEGP_ProjSuite9, ProjSuite9, kProj)
OVT_SUITE_ACCESSOR(PFAppSuite7, AppSuite7, kApp)
OVT_SUITE_ACCESSOR(PF_WorldSuite2, WorldSuite2, kWorld)

#undef OVT_SUITE_ACCESSOR
