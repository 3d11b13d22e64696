/*
 * Passes each named start-up step to one process-wide recorder and drops it while none is
 * installed.
 */
#include "app/StartupPhases.h"

namespace zaq {

namespace {

StartupPhaseRecorder g_recorder = nullptr;

}  // namespace

void SetStartupPhaseRecorder(StartupPhaseRecorder recorder) {
    g_recorder = recorder;
}

void MarkStartupPhase(const char* phase) {
    if (g_recorder) {
        g_recorder(phase);
    }
}

}  // namespace zaq
