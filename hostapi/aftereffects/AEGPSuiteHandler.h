// Suite handler of a plug-in callback: acquires each host suite by name and version on first use
// and releases every suite it acquired when it is destroyed, at the end of the callback.
#pragma once

#include "AEGPSuites.h"

// What MissingSuiteError raises: the callback ends with this error.
struct AEGP_SuiteError {
    A_Err err;
};

class AEGP_SuiteHandler {
public:
    explicit AEGP_SuiteHandler(const SPBasicSuite* basic);
    ~AEGP_SuiteHandler();
    AEGP_SuiteHandler(const AEGP_SuiteHandler&) = delete;
    AEGP_SuiteHandler& operator=(const AEGP_SuiteHandler&) = delete;

    // Each accessor acquires its suite on first use; a suite the host cannot give ends the
    // callback through MissingSuiteError.
    const AEGP_RegisterSuite6* RegisterSuite6() const;
    const AEGP_UtilitySuite7* UtilitySuite7() const;
    const AEGP_CommandSuite1* CommandSuite1() const;
    const PF_ANSICallbacksSuite1* ANSICallbacksSuite1() const;
    const AEGP_RQItemSuite4* RQItemSuite4() const;
    const AEGP_OutputModuleSuite4* OutputModuleSuite4() const;
    const AEGP_MemorySuite1* MemorySuite1() const;
    const AEGP_IOOutSuite7* IOOutSuite7() const;
    const AEGP_CompSuite21* CompSuite21() const;
    const AEGP_ItemSuite13* ItemSuite13() const;
    const AEGP_ProjSuite9* ProjSuite9() const;
    const PFAppSuite7* AppSuite7() const;
    const PF_WorldSuite2* WorldSuite2() const;

    // Called when the basic suite is missing or a suite cannot be had; defined by the plug-in.
    // Throws AEGP_SuiteError.
    void MissingSuiteError() const;

private:
    enum Slot : int {
        kRegister,
        kUtility,
        kCommand,
        kANSI,
        kRQItem,
        kOutputModule,
        kMemory,
        kIOOut,
        kComp,
        kItem,
        kProj,
        kApp,
        kWorld,
        kSlotCount
    };
    const void* Get(Slot slot) const;

    const SPBasicSuite* basic_;
    mutable const void* suites_[kSlotCount] = {};
};
