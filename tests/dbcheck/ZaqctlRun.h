#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace zaq::dbcheck::test {

// zaqctl as a script runs it, in a process of its own, with the ZAQ connection values in a
// Windows-directory ZAQ.ini of its own and the data sources of the services.
class ZaqctlRun {
public:
    using Clock = std::chrono::steady_clock;

    struct Outcome {
        int status = -1;  // -1: killed as hung
        std::string out;
        std::string err;
        Clock::duration took{};
    };

    ZaqctlRun(const std::string& dsn, const std::string& user, const std::string& password);

    // Starts zaqctl with the arguments; Wait ends it. A run past hung is killed, so that a
    // regression fails instead of holding the suite.
    void Start(const std::vector<std::string>& arguments);
    Outcome Wait(Clock::duration hung);
    Outcome Run(const std::vector<std::string>& arguments, Clock::duration hung);

private:
    zaq::test::TempDir m_dir;
    int m_pid = -1;
    Clock::time_point m_start;
};

std::string Seconds(ZaqctlRun::Clock::duration d);

}  // namespace zaq::dbcheck::test
