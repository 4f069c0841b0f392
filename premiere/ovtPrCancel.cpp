// The user's cancel as the host tells it: the progress update answers exportReturn_Abort once the
// user cancelled. The export asks it when it reports progress and, through the run's cancel
// check, now and then while it waits on an encoder.
#include <chrono>
#include <memory>

#include "ovtExportRun.h"
#include "ovtPrExporter.h"

namespace {

// While the export waits on an encoder it asks the host no more often than this.
constexpr std::chrono::milliseconds kAskEvery(1000);

}  // namespace

bool ovtPrReportProgress(ExportSettings* s, float fraction)
{
    if (!s || !s->exportProgressSuite || !s->exportProgressSuite->UpdateProgressPercent)
        return false;
    s->lastProgress = fraction;
    const prSuiteError answer =
        s->exportProgressSuite->UpdateProgressPercent(s->exporterPluginID, fraction);
    if (answer == suiteError_ExporterSuspended && s->exportProgressSuite->WaitForResume)
        s->exportProgressSuite->WaitForResume(s->exporterPluginID);
    if (answer != exportReturn_Abort)
        return false;
    if (s->run)
        s->run->Cancel();
    return true;
}

void ovtPrWatchForCancel(ExportSettings* s, ovtExportRun* run)
{
    using Clock = std::chrono::steady_clock;
    auto asked = std::make_shared<Clock::time_point>(Clock::now());
    run->SetCancelCheck([s, asked] {
        // Asking repeats the last fraction: the host's progress bar does not move.
        if (Clock::now() - *asked < kAskEvery)
            return false;
        *asked = Clock::now();
        return ovtPrReportProgress(s, s->lastProgress);
    });
}
