// "Describe Codecs in RQ Comments": each render-queue item with an Ovelta output module gets the
// modules' codec descriptions as its comment.
#include <climits>
#include <cwchar>
#include <string>

#include <wx/strconv.h>
#include <wx/string.h>

#include "ovtAE.h"
#include "ovtAEDescribe.h"
#include "ovtAEHandles.h"

namespace {

// A queue that reports no items or more than 4095 gets no comments, and the command still answers
// A_Err_NONE.
constexpr A_long kMaxItems = 4095;

// The format and info texts of one output module, given back on every way out.
struct ModuleTexts {
    // The handles and the locks share one memory suite, which must outlive this object because the
    // destructors still call it.
    explicit ModuleTexts(const AEGP_MemorySuite1* memory)
        : formatHandle(memory), infoHandle(memory), formatLock(memory), infoLock(memory)
    {
    }
    // Declared in this order so that the locks are undone before the handles are freed.
    ovtAEOwnedHandle formatHandle, infoHandle;
    ovtAELock formatLock, infoLock;
};

// Fills both strings only when every host call succeeded. The handles land in the caller's texts,
// so they are given back there even if a later step here fails.
A_Err ReadModuleTexts(const AEGP_SuiteHandler& suites, AEGP_RQItemRefH item, A_long index,
                      ModuleTexts& texts, wxString* format, wxString* info)
{
    const AEGP_MemorySuite1* memory = suites.MemorySuite1();
    AEGP_OutputModuleRefH module = nullptr;
    A_Err err = suites.OutputModuleSuite4()->AEGP_GetOutputModuleByIndex(item, index, &module);
    A_Boolean isSequence = 0, multiFrame = 0;
    if (err == A_Err_NONE)
        err = suites.OutputModuleSuite4()->AEGP_GetExtraOutputModuleInfo(
            item, module, texts.formatHandle.receive(), texts.infoHandle.receive(), &isSequence,
            &multiFrame);
    AEGP_MemSize formatSize = 0, infoSize = 0;
    // The host may leave a handle null. Its size then stays 0 and its lock's data stays null,
    // which ovtAE_WidenUTF16 turns into an empty string.
    if (err == A_Err_NONE && texts.formatHandle.get())
        err = memory->AEGP_GetMemHandleSize(texts.formatHandle.get(), &formatSize);
    if (err == A_Err_NONE && texts.infoHandle.get())
        err = memory->AEGP_GetMemHandleSize(texts.infoHandle.get(), &infoSize);
    if (err == A_Err_NONE && texts.formatHandle.get())
        err = texts.formatLock.Lock(texts.formatHandle.get());
    if (err == A_Err_NONE && texts.infoHandle.get())
        err = texts.infoLock.Lock(texts.infoHandle.get());
    if (err != A_Err_NONE)
        return err;
    *format = ovtAE_WidenUTF16(texts.formatLock.data(), formatSize);
    *info = ovtAE_WidenUTF16(texts.infoLock.data(), infoSize);
    return A_Err_NONE;
}

}  // namespace

std::string ovtAE_DescriptionFromInfo(const wxString& info)
{
    std::string description;
    for (wxString::const_iterator it = info.begin(); it != info.end(); ++it) {
        const wchar_t c = static_cast<wchar_t>(*it);
        // The length is tested before a character is added, so a text of 130 plain letters stops
        // at exactly 127.
        if (c == L'\n' || description.size() >= kOvtAEDescriptionMax)
            break;
        if (c < 0x80) {
            description += static_cast<char>(c);
            continue;
        }
        // Only characters with a one-byte form in the current locale are kept.
        char bytes[MB_LEN_MAX];
        // A fresh conversion state for each character keeps one result from depending on the
        // character before it.
        std::mbstate_t state{};
        if (std::wcrtomb(bytes, c, &state) != 1)
            break;
        description += bytes[0];
    }
    return description;
}

// Stops at the first host error and returns it; items handled before that keep the comments they
// were given.
A_Err DescribeCodecsInComments(const AEGP_SuiteHandler& suites)
{
    const AEGP_RQItemSuite4* queue = suites.RQItemSuite4();
    A_long count = 0;
    A_Err err = queue->AEGP_GetNumRQItems(&count);
    if (err != A_Err_NONE || count < 1 || count > kMaxItems)
        return err;

    for (A_long i = 0; i < count; ++i) {
        AEGP_RQItemRefH item = nullptr;
        A_long modules = 0;
        if ((err = queue->AEGP_GetRQItemByIndex(i, &item)) != A_Err_NONE ||
            (err = queue->AEGP_GetNumOutputModulesForRQItem(item, &modules)) != A_Err_NONE)
            return err;
        if (modules < 1)
            continue;

        wxString comment;
        // Stays false for an item without a matching module, and that item's existing comment is
        // then left alone.
        bool described = false;
        for (A_long j = 0; j < modules; ++j) {
            ModuleTexts texts(suites.MemorySuite1());
            wxString format, info;
            if ((err = ReadModuleTexts(suites, item, j, texts, &format, &info)) != A_Err_NONE)
                return err;
            // Both names in pluginTypeNames begin with this word, so one test covers both
            // containers.
            if (format.StartsWith("Ovelta")) {
                if (j != 0)
                    comment += " && ";
                comment += wxString(ovtAE_DescriptionFromInfo(info).c_str(), wxConvLibc);
                described = true;
            }
            // Unlocked and freed by hand, locks first, because the destructors would drop the
            // host's errors. After this they find nothing left to give back.
            texts.formatLock.Unlock();
            texts.infoLock.Unlock();
            if ((err = texts.formatHandle.Free()) != A_Err_NONE ||
                (err = texts.infoHandle.Free()) != A_Err_NONE)
                return err;
        }
        if (described) {
            // The host takes a narrow string, so the comment goes back through the same converter
            // that widened it.
            const wxCharBuffer narrow = comment.mb_str(wxConvLibc);
            if ((err = queue->AEGP_SetComment(item, narrow.data() ? narrow.data() : "")) !=
                A_Err_NONE)
                return err;
        }
    }
    return A_Err_NONE;
}
