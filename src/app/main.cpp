#include "app/CSettingsApp.h"
#include "platform/ProcessInfo.h"

int main(int argc, char** argv) {
    // Before Qt takes out the arguments it knows: the switches and the connection words are
    // looked for in the whole command line.
    zaq::RecordCommandLine(argc, argv);
    CSettingsApp app(argc, argv);
    return app.run();
}
