// The options handle each output module keeps: born from defaults or from an older handle,
// flattened for the project, reopened, copied by the host, described, and disposed of.
#include "OutmodTestSupport.h"

namespace {

using namespace outmod;

// What a handle of `type` holds after the plug-in made it from `stored` (bytes of a project).
ovtOptionsSealed Born(const std::vector<unsigned char>& stored, OVT_PLUGIN_TYPE type)
{
    // Cleared first because ExpectSameOptions compares whole records, so bytes that no call sets
    // must not differ by chance.
    ovtOptionsSealed expected;
    std::memset(&expected, 0, sizeof expected);
    // An empty handle means defaults. Otherwise the last 8 bytes, the session pointer, are left
    // out of the decoding: 272 bytes give 264 to decode, 200 give 192. Fewer than 8 bytes give 0,
    // as an unsigned subtraction would wrap round to a huge size.
    if (stored.empty())
        ovtOS_Default(&expected);
    else
        static_cast<void>(ovtOS_DecodeMemory(
            stored.data(), stored.size() >= 8 ? stored.size() - 8 : 0, &expected, nullptr));
    ovtOS_ChangePluginExt(&expected, type);
    ovtOS_ChangeHost(&expected, OVT_HOST_AE);
    ovtOS_SetSlot(&expected, OVT_OS_INITIALISED, 1);
    // Sealing comes last: the check value covers the slots, so setting one afterwards would leave
    // it stale.
    ovtOS_Seal(&expected);
    return expected;
}

// The description the plug-in should show for `record`, built straight from the shared option
// functions. It works on a copy, so the caller's record stays as it was, and hands the product tag
// back beside the text.
std::string Describe(const ovtOptionsSealed& record, std::string* productTag)
{
    ovtOptionsSealed copy = record;
    wxCodecInfo info;
    ovtOS_ToCodecInfo(&copy, &info, false);
    // Fills the texts from the codec fields, so it has to run before either text is read.
    wxCodecInfo_SetInfo(&info);
    *productTag = info.productTag;
    return info.longDescription;
}

void ExpectSameOptions(const ovtOptionsSealed& actual, const ovtOptionsSealed& expected)
{
    // Every byte counts, the check value included. The message names only codec and container, so
    // equal values there mean that another slot or the check value differs.
    EXPECT_EQ(std::memcmp(&actual, &expected, sizeof actual), 0)
        << "codec " << ovtOS_GetSlot(&actual, OVT_OS_VIDEO_CODEC) << " / "
        << ovtOS_GetSlot(&expected, OVT_OS_VIDEO_CODEC) << ", container "
        << ovtOS_GetSlot(&actual, OVT_OS_CONTAINER) << " / "
        << ovtOS_GetSlot(&expected, OVT_OS_CONTAINER);
}

using OptionsHandle = OutmodTest;

TEST_F(OptionsHandle, FirstUseGivesSealedDefaultsWithASessionAndDescribesThem)
{
    for (const auto& [io, type] : {std::pair<int, OVT_PLUGIN_TYPE>{mov, OVT_PLUGIN_MOV},
                                   std::pair<int, OVT_PLUGIN_TYPE>{mp4, OVT_PLUGIN_MP4}}) {
        SCOPED_TRACE(type);
        sae::OutputModule* module = AddModule(io);
        const std::vector<unsigned char> bytes = host->OptionsBytes(module);
        // 264 bytes of record and 8 of session pointer.
        ASSERT_EQ(bytes.size(), 272u);
        const ovtOptionsSealed expected = Born({}, type);
        ExpectSameOptions(RecordOf(bytes), expected);
        EXPECT_TRUE(CheckValueVerifies(RecordOf(bytes)));
        EXPECT_NE(SessionPointer(bytes), 0u);
        // The handle must be charged to the module that made it, not to the other container's id.
        EXPECT_EQ(host->memory().Info(module->options)->owner,
                  host->ioModules()[static_cast<size_t>(io)].id);

        AEIO_Verbiage verbiage;
        std::memset(&verbiage, 0, sizeof verbiage);
        ASSERT_EQ(host->OutputInfo(module, &verbiage), A_Err_NONE);
        std::string productTag;
        const std::string description = Describe(expected, &productTag);
        EXPECT_STREQ(verbiage.name, "Ovelta");
        EXPECT_EQ(verbiage.type, productTag);
        EXPECT_EQ(verbiage.sub_type, description);
        // Three lines: the codec, the audio, the product.
        EXPECT_EQ(std::count(description.begin(), description.end(), '\n'), 2);

        A_Boolean interacted = 0;
        ASSERT_EQ(host->InitOutputSpec(module, &interacted), A_Err_NONE);
        EXPECT_EQ(interacted, 1);
    }
    ExpectAllGivenBack();
}

TEST_F(OptionsHandle, CurrentHandleKeepsItsOptionsAndIsReplaced)
{
    sae::OutputModule* module = AddModule(mov);
    const ovtOptionsSealed record = Record(OVT_PLUGIN_MOV, [](wxCodecInfo& i) {
        i.videoCodec = OVT_CODEC_PRORES_HQ;
        i.audioCodec = 3;
    });
    host->SetOptionsBytes(module, Stored(record));
    // Read after SetOptionsBytes, so it is the handle the callback finds installed and has to
    // replace.
    const AEGP_MemHandle old = module->options;
    ASSERT_EQ(host->InitOutputSpec(module), A_Err_NONE);
    // The replacement is made while the old handle is still live, so the two cannot be equal.
    EXPECT_NE(module->options, old);
    EXPECT_FALSE(host->memory().IsLive(old));
    const ovtOptionsSealed kept = RecordOf(host->OptionsBytes(module));
    ExpectSameOptions(kept, Born(Stored(record), OVT_PLUGIN_MOV));
    // Checked by name as well, since Born goes through the same option functions as the plug-in
    // and would share a mistake of theirs.
    EXPECT_EQ(ovtOS_GetSlot(&kept, OVT_OS_VIDEO_CODEC), uint64_t(OVT_CODEC_PRORES_HQ));
    ExpectAllGivenBack();
}

TEST_F(OptionsHandle, HandlesOfOtherSizesAreReadByTheirRealSize)
{
    std::vector<unsigned char> cut = Stored(Record(OVT_PLUGIN_MOV));
    // Cuts a 272-byte handle within its record: 92 of the 100 bytes are left to decode, and the
    // codec expected from them is the default one.
    cut.resize(100);
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        uint64_t codec;
    } cases[] = {
        {"version 13, 200 bytes", Version13Handle(), OVT_CODEC_PRORES_4444},
        {"100 bytes of a current record", cut, OVT_CODEC_H264},
        {"4 bytes", std::vector<unsigned char>(4, 0x5A), OVT_CODEC_H264},
        {"empty", {}, OVT_CODEC_H264},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sae::OutputModule* module = AddModule(mov);
        host->SetOptionsBytes(module, c.bytes);
        ASSERT_EQ(host->InitOutputSpec(module), A_Err_NONE);
        const std::vector<unsigned char> bytes = host->OptionsBytes(module);
        ASSERT_EQ(bytes.size(), 272u);
        const ovtOptionsSealed record = RecordOf(bytes);
        EXPECT_EQ(ovtOS_GetSlot(&record, OVT_OS_VIDEO_CODEC), c.codec);
        EXPECT_EQ(ovtOS_GetSlot(&record, OVT_OS_VERSION), 22u);
        EXPECT_TRUE(CheckValueVerifies(record));
        // Below 8 bytes there is no record part to decode, so those rows are held only to the
        // codec, the version and the check value.
        if (c.bytes.size() >= 8)
            ExpectSameOptions(record, Born(c.bytes, OVT_PLUGIN_MOV));
        EXPECT_TRUE(host->memory().misuse().empty());
    }
    ExpectAllGivenBack();
}

TEST_F(OptionsHandle, FlatFormIsResealedWithoutSessionAndLeavesTheLiveHandle)
{
    sae::OutputModule* module = AddModule(mov);
    // Options changed in place, not sealed again.
    void* data = nullptr;
    ASSERT_EQ(host->memory().Lock(module->options, &data), A_Err_NONE);
    // Writes into the locked handle itself, so the check value in it no longer fits quality 41.
    ovtOS_SetSlot(static_cast<ovtOptionsSealed*>(data), OVT_OS_QUALITY, 41);
    host->memory().Unlock(module->options);
    const std::vector<unsigned char> live = host->OptionsBytes(module);

    std::vector<unsigned char> flat;
    ASSERT_EQ(host->FlatOptions(module, &flat), A_Err_NONE);
    ASSERT_EQ(flat.size(), 272u);
    // Bytes 8 to 263 are the options and must match. The first 8 hold the check value, which is
    // made anew, and the last 8 the session pointer, which is cleared.
    EXPECT_EQ(std::memcmp(flat.data() + 8, live.data() + 8, 256), 0);
    EXPECT_TRUE(CheckValueVerifies(RecordOf(flat)));
    EXPECT_EQ(SessionPointer(flat), 0u);
    // The live handle keeps even its stale check value: only the flat copy is sealed again.
    EXPECT_EQ(host->OptionsBytes(module), live);
    EXPECT_NE(SessionPointer(live), 0u);
    ExpectAllGivenBack();
}

TEST_F(OptionsHandle, ProjectSaveAndReopenKeepsTheOptionsByteForByte)
{
    sae::OutputModule* first = AddModule(mov);
    host->SetOptionsBytes(first, Stored(Record(OVT_PLUGIN_MOV, [](wxCodecInfo& i) {
                              i.videoCodec = OVT_CODEC_PRORES_4444;
                              i.alphaDepth8 = 1;
                          })));
    ASSERT_EQ(host->InitOutputSpec(first), A_Err_NONE);
    sae::OutputModule* second = AddModule(mp4);
    host->SetOptionsBytes(second, Stored(Record(OVT_PLUGIN_MP4, [](wxCodecInfo& i) {
                              i.videoCodec = OVT_CODEC_H265;
                              i.quality = 55;
                          })));
    ASSERT_EQ(host->InitOutputSpec(second), A_Err_NONE);
    // Copied out now, because closing the project disposes of both modules and their handles.
    const std::vector<unsigned char> before[2] = {host->OptionsBytes(first),
                                                  host->OptionsBytes(second)};
    const std::string infoBefore[2] = {first->infoText, second->infoText};

    const std::string project = tempHome.path() + "/project.sae";
    std::string why;
    ASSERT_TRUE(host->SaveProject(project, &why)) << why;
    host->CloseProject();
    EXPECT_TRUE(host->Balanced()) << host->BalanceText();

    ASSERT_TRUE(host->OpenProject(project, &why)) << why;
    ASSERT_EQ(host->queue().size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        sae::OutputModule* module = host->queue()[i]->modules[0].get();
        const std::vector<unsigned char> after = host->OptionsBytes(module);
        ASSERT_EQ(after.size(), 272u);
        // 264 of the 272 bytes: the session pointer belongs to the running process and reads 0
        // after loading.
        EXPECT_EQ(std::memcmp(after.data(), before[i].data(), 264), 0);
        EXPECT_EQ(SessionPointer(after), 0u);
        // A reopened handle has no session; it is still described from its options.
        EXPECT_EQ(module->infoText, infoBefore[i]);
    }
    // Saved again unchanged, the project is the same file.
    const std::string again = tempHome.path() + "/again.sae";
    ASSERT_TRUE(host->SaveProject(again, &why)) << why;
    // Equal files show that opening and describing the modules changed nothing that is saved.
    EXPECT_EQ(ReadFile(again), ReadFile(project));
    ExpectAllGivenBack();
}

// After Effects copies handles byte for byte: the copy carries the original's session pointer.
TEST_F(OptionsHandle, CopiedHandleNeverSharesTheSession)
{
    sae::OutputModule* original = AddModule(mov);
    sae::RenderQueueItem* item = host->queue()[0].get();
    sae::OutputModule* copy = host->DuplicateOutputModule(item, original);
    EXPECT_EQ(SessionPointer(host->OptionsBytes(copy)),
              SessionPointer(host->OptionsBytes(original)));

    // Renewing the copy's handle frees it without touching the original's session.
    ASSERT_EQ(host->InitOutputSpec(copy), A_Err_NONE);
    // A different pointer means that the copy got a session of its own instead of keeping the
    // borrowed one.
    EXPECT_NE(SessionPointer(host->OptionsBytes(copy)),
              SessionPointer(host->OptionsBytes(original)));
    sae::OutputModule* second = host->DuplicateOutputModule(item, original);
    // The other way a copied handle ends: disposed of without ever being renewed. That must not
    // delete the borrowed session either.
    ASSERT_EQ(host->DisposeOptions(second), A_Err_NONE);

    // The original's session is alive: describing it goes through it.
    AEIO_Verbiage verbiage;
    std::memset(&verbiage, 0, sizeof verbiage);
    ASSERT_EQ(host->OutputInfo(original, &verbiage), A_Err_NONE);
    EXPECT_STREQ(verbiage.name, "Ovelta");
    // The original still has its default codec, so H264 in the text shows that its description
    // works after both copies' handles were freed.
    EXPECT_NE(std::string(verbiage.sub_type).find("H264"), std::string::npos);
    ExpectAllGivenBack();
}

// A failing host call ends the callback with its error; the installed handle stays and whatever
// the callback made is freed.
TEST_F(OptionsHandle, HostCallFailuresLeaveTheInstalledHandleAndFreeWhatWasMade)
{
    struct Case {
        const char* call;
        std::function<A_Err(OptionsHandle&, sae::OutputModule*)> action;
    } cases[] = {
        {"AEGP_NewMemHandle",
         [](OptionsHandle& t, sae::OutputModule* m) { return t.host->InitOutputSpec(m); }},
        {"AEGP_SetOutSpecOptionsHandle",
         [](OptionsHandle& t, sae::OutputModule* m) { return t.host->InitOutputSpec(m); }},
        {"AEGP_LockMemHandle",
         [](OptionsHandle& t, sae::OutputModule* m) {
             std::vector<unsigned char> flat;
             return t.host->FlatOptions(m, &flat);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        sae::OutputModule* module = AddModule(mov);
        const AEGP_MemHandle installed = module->options;
        const std::vector<unsigned char> bytes = host->OptionsBytes(module);
        // Counted before the call, so a handle made and then not freed shows as one too many. In
        // the AEGP_SetOutSpecOptionsHandle row the new handle already exists when the call fails.
        const long live = host->memory().live();
        host->failingCalls[c.call] = A_Err_PARAMETER;
        EXPECT_EQ(c.action(*this, module), A_Err_PARAMETER);
        // Cleared before the checks, so the failure meets only the callback under test.
        host->failingCalls.clear();
        EXPECT_EQ(module->options, installed);
        EXPECT_EQ(host->OptionsBytes(module), bytes);
        EXPECT_EQ(host->memory().live(), live);
        EXPECT_EQ(host->memory().locksHeld(), 0);
    }
    ExpectAllGivenBack();
}

// Disposing is the host letting go of the handle: a host call that fails on the way is answered,
// but the handle and the session it held are given back all the same.
TEST_F(OptionsHandle, DisposeGivesTheHandleBackWhenAHostCallFails)
{
    for (const char* call : {"AEGP_GetMemHandleSize", "AEGP_LockMemHandle"}) {
        SCOPED_TRACE(call);
        sae::OutputModule* module = AddModule(mov);
        const long live = host->memory().live();
        host->failingCalls[call] = A_Err_PARAMETER;
        EXPECT_EQ(host->DisposeOptions(module), A_Err_PARAMETER);
        host->failingCalls.clear();
        // Exactly one handle fewer: the module's own, given back although its size or its contents
        // could not be read.
        EXPECT_EQ(host->memory().live(), live - 1);
    }
    ExpectAllGivenBack();
}

}  // namespace
