// Events for the host: texts converted to UTF-16 and posted through the Error suite, the verdict
// of a failed range told the way the host shows it, and warnings.
#include <vector>

#include <wx/filefn.h>
#include <wx/string.h>

#include "kzErrorHandler.h"
#include "ovtExportRun.h"
#include "ovtPrExporter.h"
#include "wxCodec.h"

prSuiteError LogRenderError(ExportSettings* s, uint32_t eventType, const wxString& title,
                            const wxString& text)
{
    if (!s || !s->errorSuite || !s->errorSuite->SetEventStringUnicode)
        return suiteError_Fail;
    prUTF16Char title16[kPrMaxTextUnits];
    // Messages may be long (they name the session log); the whole text goes to the host.
    std::vector<prUTF16Char> text16(text.length() * 2 + 1, 0);
    copyConvertStringLiteralIntoUTF16(title.wc_str(), title16);
    copyConvertStringIntoUTF16(text.wc_str(), text16.data(), text16.size());
    return s->errorSuite->SetEventStringUnicode(eventType, title16, text16.data());
}

void ovtPrReportFailure(ExportSettings* s, const wxCodec* codec, const ovtExportResult& verdict)
{
    // The message that names the session log, only when there is a log to read. An export refused
    // before it started has no such message of its own (its log lies in the settings folder): it
    // gets one naming the log that was written.
    const wxString logPath(verdict.logPath);
    if (codec->logWritten && !logPath.empty() && wxFileExists(logPath)) {
        wxString text = codec->errorHandler ? codec->errorHandler->title : wxString();
        if (!text.Contains(logPath))
            text = "The session log of this export is at:\n" + logPath;
        LogRenderError(s, kEventTypeError, "Ovelta Log File", text);
    }
    LogRenderError(s, kEventTypeError, "Ovelta Error", wxString(verdict.error));
}

void ovtPrPostWarning(ExportSettings* s, const std::wstring& text)
{
    if (!text.empty())
        LogRenderError(s, kEventTypeWarning, "Ovelta Warning", wxString(text));
}
