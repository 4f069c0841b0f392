// The plug-in's entry point: registers the two output modules and the Composition-menu commands.
#include <cstring>

#include "bvExport.h"
#include "ovtAE.h"

namespace {

// Newer hosts get nothing from this module.
constexpr A_long kLastSupportedMajorVersion = 124;

// Registers one output module; a failing step skips the rest of it.
A_Err RegisterModule(AEGP_SuiteHandler& suites, SPBasicSuite* basic, OVT_PLUGIN_TYPE type,
                     AEGP_PluginID* memId, AEIO_ModuleInfo* info, AEIO_FunctionBlock4* block)
{
    // The name table has two entries, so type must be 2 or 3. The host writes the module's id to
    // memId, and the last step below registers the callbacks under that id.
    A_Err err =
        suites.UtilitySuite7()->AEGP_RegisterWithAEGP(nullptr, pluginTypeNames[type - 2], memId);
    if (err == A_Err_NONE)
        err = ConstructModuleInfo(basic, info, type);
    if (err == A_Err_NONE)
        err = type == OVT_PLUGIN_MOV ? ConstructFunctionBlockOVT_PLUGIN_MOV(block)
                                     : ConstructFunctionBlockOVT_PLUGIN_MP4(block);
    if (err == A_Err_NONE)
        err = suites.RegisterSuite6()->AEGP_RegisterIO(*memId, nullptr, info, block);
    return err;
}

// Needs S_plugin_id to be set already, because both hooks are registered under it.
A_Err SetUpMenus(AEGP_SuiteHandler& suites)
{
    const AEGP_CommandSuite1* commands = suites.CommandSuite1();
    // Only the third call's result is kept. A failure of the first two shows as an id still at its
    // initial 0, which the tests below check.
    commands->AEGP_GetUniqueCommand(&S_separator_command);
    commands->AEGP_GetUniqueCommand(&S_settings_command);
    A_Err err = commands->AEGP_GetUniqueCommand(&S_describe_command);

    if (S_separator_command != 0 && err == A_Err_NONE)
        err = commands->AEGP_InsertMenuCommand(S_separator_command, "-", AEGP_Menu_COMPOSITION, 6);
    // Both hooks and the describe command depend on the settings command: without its id none of
    // them is registered.
    if (S_settings_command != 0) {
        S_settings_dialog_open = 0;
        if (err == A_Err_NONE)
            err = commands->AEGP_InsertMenuCommand(S_settings_command, "Ovelta Settings",
                                                   AEGP_Menu_COMPOSITION, 7);
        // The hook is asked about every command, not just the module's own, so CommandHook has to
        // compare ids itself.
        if (err == A_Err_NONE)
            err = suites.RegisterSuite6()->AEGP_RegisterCommandHook(
                S_plugin_id, AEGP_HP_BeforeAE, AEGP_Command_ALL, CommandHook, nullptr);
        if (err == A_Err_NONE)
            err = suites.RegisterSuite6()->AEGP_RegisterUpdateMenuHook(S_plugin_id, UpdateMenuHook,
                                                                       nullptr);
        // Each step runs only while err is clear, so the describe item is added only after both
        // hooks are in place.
        if (err == A_Err_NONE && S_describe_command != 0)
            err = commands->AEGP_InsertMenuCommand(
                S_describe_command, "Describe Codecs in RQ Comments", AEGP_Menu_COMPOSITION, 8);
    }
    return err;
}

}  // namespace

BV_PLUGIN_ENTRY A_Err EntryPointFunc(SPBasicSuite* basic, A_long major, A_long minor,
                                     AEGP_PluginID pluginId, AEGP_GlobalRefcon*)
{
    // Stored before the version test so that they hold the host's numbers even when nothing gets
    // registered.
    major_versionL_global = major;
    minor_versionL_global = minor;
    if (major > kLastSupportedMajorVersion)
        return A_Err_NONE;

    return ovtAE_Guard([&]() -> A_Err {
        AEGP_SuiteHandler suites(basic);
        AEGPEnterFunction(OVTAE_EntryPointFunc);
        AEIO_ModuleInfo info;
        AEIO_FunctionBlock4 block;
        // The construct functions set only some fields, so the rest must start at zero. Both
        // modules use the same two records, the second overwriting what the first filled in.
        std::memset(&info, 0, sizeof info);
        std::memset(&block, 0, sizeof block);

        // The .mp4 module is registered only after the .mov module was.
        if (RegisterModule(suites, basic, OVT_PLUGIN_MOV, &S_mem_id_OVT_PLUGIN_MOV, &info,
                           &block) == A_Err_NONE)
            RegisterModule(suites, basic, OVT_PLUGIN_MP4, &S_mem_id_OVT_PLUGIN_MP4, &info, &block);

        // The menu hooks build their suite handler from this pointer, so it is set before they are
        // registered. Neither a failed module registration nor its error code keeps the menus from
        // being set up.
        S_basic_suite = basic;
        S_plugin_id = pluginId;

        const A_Err err = SetUpMenus(suites);
        // The user is told and the host also gets the error as this function's result.
        if (err != A_Err_NONE)
            suites.UtilitySuite7()->AEGP_ReportInfo(S_plugin_id, "Ovelta error initializing menus");
        return err;
    });
}
