// Basic types of the After Effects plug-in interface, as the output module and the stand-in host
// use them: scalar types, rational time, the basic suite that hands out every other suite, the
// opaque references the host gives out, hook signatures and error codes.
//
// Written for this project; names follow the host's public SDK guide, which documents these
// records member by member. Where the guide gives no size or layout, the one below is our own.
#pragma once

#include <cstdint>

extern "C" {

typedef int32_t A_long;
typedef uint32_t A_u_long;
typedef int16_t A_short;
typedef uint16_t A_u_short;
typedef char A_char;
typedef uint8_t A_u_char;
typedef uint8_t A_Boolean;
typedef int32_t A_Err;
typedef int32_t A_Fixed;  // 16.16 fixed point
typedef double A_FpLong;
typedef uint64_t A_u_longlong;
typedef uint16_t A_UTF16Char;

// Rational time: seconds = value / scale.
struct A_Time {
    A_long value;
    A_u_long scale;
};

struct A_Ratio {
    A_long num;
    A_u_long den;
};

struct A_LPoint {
    A_long x;
    A_long y;
};

struct A_LRect {
    A_long left;
    A_long top;
    A_long right;
    A_long bottom;
};

// Errors the module returns or receives.
enum : A_Err {
    A_Err_NONE = 0,
    A_Err_GENERIC = 1,
    A_Err_STRUCT = 2,
    A_Err_PARAMETER = 3,
    A_Err_ALLOC = 4,
    // The callback was handed a bad parameter or could not get a host suite.
    PF_Err_BAD_CALLBACK_PARAM = 516,
    // The output callback leaves the work to the host's default handling.
    AEIO_Err_USE_DFLT_CALLBACK = 9992,
};

// The basic suite: every other suite is acquired and released through it by name and version.
// Function order as the guide lists it.
struct SPBasicSuite {
    A_Err (*AcquireSuite)(const char* name, A_long version, const void** suite);
    A_Err (*ReleaseSuite)(const char* name, A_long version);
    A_Boolean (*IsEqual)(const char* token1, const char* token2);
    A_Err (*AllocateBlock)(A_u_longlong size, void** block);
    A_Err (*FreeBlock)(void* block);
    A_Err (*ReallocateBlock)(void* block, A_u_longlong newSize, void** newBlock);
    A_Err (*Undefined)(void);
};

typedef A_long AEGP_PluginID;
typedef void* AEGP_GlobalRefcon;
typedef void* AEGP_CommandRefcon;
typedef void* AEGP_UpdateMenuRefcon;
typedef void* AEGP_IORefcon;
typedef A_long AEGP_Command;
typedef A_long AEGP_MenuID;
typedef A_long AEGP_HookPriority;
typedef A_long AEGP_WindowType;

// Menus and hook priorities the module uses.
enum : A_long {
    AEGP_Menu_COMPOSITION = 4,
    AEGP_HP_BeforeAE = 1,
    AEGP_Command_ALL = 0,
};

// Opaque references handed out by the host; the module never looks inside.
typedef struct AEGP_MemHandleOpaque* AEGP_MemHandle;
typedef struct AEGP_RQItemOpaque* AEGP_RQItemRefH;
typedef struct AEGP_OutputModuleOpaque* AEGP_OutputModuleRefH;
typedef struct AEGP_CompOpaque* AEGP_CompH;
typedef struct AEGP_ItemOpaque* AEGP_ItemH;
typedef struct AEGP_ProjectOpaque* AEGP_ProjectH;

typedef A_u_longlong AEGP_MemSize;
typedef A_long AEGP_MemFlag;
enum : AEGP_MemFlag {
    AEGP_MemFlag_NONE = 0,
    AEGP_MemFlag_CLEAR = 1,
    AEGP_MemFlag_QUIET = 2,
};

typedef A_Err (*AEGP_CommandHook)(AEGP_GlobalRefcon pluginRefcon, AEGP_CommandRefcon refcon,
                                  AEGP_Command command, AEGP_HookPriority priority,
                                  A_Boolean alreadyHandled, A_Boolean* handled);
typedef A_Err (*AEGP_UpdateMenuHook)(AEGP_GlobalRefcon pluginRefcon, AEGP_UpdateMenuRefcon refcon,
                                     AEGP_WindowType activeWindow);

// Entry point every AEGP plug-in exports.
typedef A_Err (*AEGP_PluginInitFuncPrototype)(SPBasicSuite* basic, A_long majorVersion,
                                              A_long minorVersion, AEGP_PluginID pluginId,
                                              AEGP_GlobalRefcon* globalRefcon);

}  // extern "C"
