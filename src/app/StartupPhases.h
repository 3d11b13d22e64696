#pragma once

namespace zaq {

// Names the steps of start-up as they end, for the start-up benchmark to time. Nothing is
// recorded unless a recorder is installed; the program itself installs none.
using StartupPhaseRecorder = void (*)(const char* phase);
void SetStartupPhaseRecorder(StartupPhaseRecorder recorder);
void MarkStartupPhase(const char* phase);

}  // namespace zaq
