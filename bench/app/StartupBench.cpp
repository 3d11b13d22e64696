// Time from process start to the first window on screen: zaqsettings at start (a settings
// file whose database cannot be reached, so the connection box comes first) against a bare
// Qt dialog with eight tabs. Each run is a fresh process; prints figures only.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/CSettingsApp.h"
#include "platform/ProcessInfo.h"

extern char** environ;

namespace {

long long Now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

// Reports the moment the first window is exposed and ends the process there.
class FirstExpose : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Expose) {
            const std::string line = std::to_string(Now()) + "\n";
            if (write(STDOUT_FILENO, line.data(), line.size()) < 0) {
                _exit(1);
            }
            _exit(0);
        }
        return false;
    }
};

int RunZaq(int argc, char** argv) {
    zaq::RecordCommandLine(1, argv);
    zaq::CSettingsApp app(argc, argv);
    FirstExpose filter;
    app.installEventFilter(&filter);
    return app.run();
}

int RunBare(int argc, char** argv) {
    QApplication app(argc, argv);
    FirstExpose filter;
    app.installEventFilter(&filter);
    QDialog dialog;
    auto* tabs = new QTabWidget(&dialog);
    for (int i = 0; i < 8; ++i) {
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        layout->addWidget(new QLineEdit(page));
        layout->addWidget(new QPushButton(QStringLiteral("Сохранить"), page));
        tabs->addTab(page, QStringLiteral("Страница %1").arg(i + 1));
    }
    (new QVBoxLayout(&dialog))->addWidget(tabs);
    return dialog.exec();
}

// Nanoseconds from spawning the child to its first window.
long long Measure(const char* self, const char* mode) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    // The children's diagnostics would only get in the way of the figures.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    char* childArgv[] = {const_cast<char*>(self), const_cast<char*>("--child"),
                         const_cast<char*>(mode), nullptr};
    pid_t pid = 0;
    const long long start = Now();
    const int rc = posix_spawn(&pid, self, &actions, nullptr, childArgv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (rc != 0) {
        close(pipeEnds[0]);
        return -1;
    }
    std::string out;
    char buffer[64];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
        out.append(buffer, static_cast<size_t>(n));
    }
    close(pipeEnds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (out.empty()) {
        return -1;
    }
    return std::atoll(out.c_str()) - start;
}

double Median(std::vector<long long> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : static_cast<double>(values[values.size() / 2]);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) {
        return std::strcmp(argv[2], "zaq") == 0 ? RunZaq(1, argv) : RunBare(1, argv);
    }

    // A private Windows directory with a settings file naming a data source that does not
    // exist, and no data sources at all.
    const auto dir =
        std::filesystem::temp_directory_path() / ("zaq-startup-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "ZAQ.ini", std::ios::binary)
        << "[DATABASE]\r\nODBC=ZaqBenchNoSuchSource\r\nUSER=zaq\r\nPASSWORD=zaq\r\n";
    std::ofstream(dir / "odbc.ini");
    std::ofstream(dir / "odbcinst.ini");
    setenv("WINDIR", dir.c_str(), 1);
    setenv("ODBCSYSINI", dir.c_str(), 1);
    setenv("ODBCINI", (dir / "odbc.ini").c_str(), 1);
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") &&
        !std::getenv("WAYLAND_DISPLAY")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    const int rounds = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 15;

    std::vector<long long> zaq;
    std::vector<long long> bare;
    Measure(argv[0], "bare");  // warms the file cache
    for (int i = 0; i < rounds; ++i) {
        bare.push_back(Measure(argv[0], "bare"));
        zaq.push_back(Measure(argv[0], "zaq"));
    }
    std::filesystem::remove_all(dir);
    if (std::count(zaq.begin(), zaq.end(), -1) || std::count(bare.begin(), bare.end(), -1)) {
        std::fprintf(stderr, "a child showed no window\n");
        return 1;
    }

    const double zaqMs = Median(zaq) / 1e6;
    const double bareMs = Median(bare) / 1e6;
    std::printf("first window, median of %d fresh processes (QPA %s)\n", rounds,
                std::getenv("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "default");
    std::printf("  zaqsettings (connection box)  %8.1f ms  (min %.1f)\n", zaqMs,
                static_cast<double>(*std::min_element(zaq.begin(), zaq.end())) / 1e6);
    std::printf("  bare dialog, eight tabs       %8.1f ms  (min %.1f)\n", bareMs,
                static_cast<double>(*std::min_element(bare.begin(), bare.end())) / 1e6);
    std::printf("  ratio                         %8.2f x  (target 1.20 x)\n", zaqMs / bareMs);
    return 0;
}
