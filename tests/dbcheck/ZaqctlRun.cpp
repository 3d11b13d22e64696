/*
 * Runs the zaqctl program as a child process inside a temporary directory and collects its exit
 * status, output and duration. The constructor writes the settings file, Start launches the child
 * with its output redirected into the same directory, and Wait polls until it ends and then reads
 * those files, so Start has to come before Wait.
 */
#include "ZaqctlRun.h"

#include <signal.h>
#include <sys/wait.h>

#include <thread>

#include "support/ChildProcess.h"

namespace zaq::dbcheck::test {

ZaqctlRun::ZaqctlRun(const std::string& dsn, const std::string& user, const std::string& password) {
    m_dir.write("ZAQ.ini", "[DATABASE]\r\nODBC=" + dsn + "\r\nUSER=" + user +
                               "\r\nPASSWORD=" + password + "\r\n");
}

void ZaqctlRun::Start(const std::vector<std::string>& arguments) {
    std::vector<std::string> command{ZAQCTL_PATH};
    command.insert(command.end(), arguments.begin(), arguments.end());
    zaq::test::ChildOptions options;
    options.setEnv = {{"WINDIR", m_dir.path()}};
    options.directory = m_dir.path();
    options.out = m_dir.file("out");
    options.err = m_dir.file("err");
    m_start = Clock::now();
    m_pid = zaq::test::StartChild(std::move(command), options);
}

ZaqctlRun::Outcome ZaqctlRun::Wait(Clock::duration hung) {
    Outcome run;
    int status = 0;
    while (waitpid(m_pid, &status, WNOHANG) == 0) {
        // The limit runs from Start, so time spent between Start and Wait counts against it.
        if (Clock::now() - m_start > hung) {
            kill(m_pid, SIGKILL);
            // Reaps the killed child, so no zombie stays behind and its output files are final
            // before they are read.
            waitpid(m_pid, &status, 0);
            status = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    run.took = Clock::now() - m_start;
    // A child ended by a signal of its own also gives -1, not just one killed here.
    run.status = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = m_dir.read("out");
    run.err = m_dir.read("err");
    return run;
}

ZaqctlRun::Outcome ZaqctlRun::Run(const std::vector<std::string>& arguments, Clock::duration hung) {
    Start(arguments);
    return Wait(hung);
}

std::string Seconds(ZaqctlRun::Clock::duration d) {
    return std::to_string(std::chrono::duration<double>(d).count()) + " s";
}

}  // namespace zaq::dbcheck::test
