#include <cstdio>

#include "platform/ProcessInfo.h"

int main(int argc, char** argv) {
    zaq::RecordCommandLine(argc, argv);
    std::fprintf(stderr, "zaqctl: no commands yet\n");
    return 2;
}
