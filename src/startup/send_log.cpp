/*
 * Forwards the configured event name to the analytics singleton, and does nothing when the name is
 * empty or no instance exists.
 */
#include "startup/send_log.h"

#include "analytics/qarn_analysis.h"

namespace pa {

void SendLog::SendLogEvent() {
    if (_log.empty()) return;
    if (QarnAnalysis* q = QarnAnalysis::Instance()) q->LogEvent(_log);
}

bool SendLog::callOperation(std::string_view name) {
    if (name != "SendLogEvent") return false;
    SendLogEvent();
    return true;
}

}  // namespace pa
