// Time from process start to the first window on screen: zaqsettings at start against a bare
// Qt dialog with eight tabs that loads the same Russian translations. Each run is a fresh
// process, the two kinds taken in turn; prints figures only.
//
//   app_startup_bench [ROUNDS] [--phases]
//
// With WINDIR set, zaqsettings starts on the caller's settings and data sources, for example
// the demo's (eval "$(scripts/demo --setup-only DIR)"): its first window is then the
// connection report. Without it, a private settings file names a data source that does not
// exist, and the first window is the connection's error box. --phases also prints when each
// step of start-up ended, and goes on past the first box (answered at once) to the main
// window.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/CSettingsApp.h"
#include "app/QtTranslations.h"
#include "app/StartupPhases.h"
#include "platform/ProcessInfo.h"

extern char** environ;

namespace {

long long Now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

// The child's marks, "name<TAB>monotonic ns" lines, written when it ends so that timing them
// costs no system call on the way.
std::string& Marks() {
    static std::string marks;
    return marks;
}

void Mark(const char* phase) {
    Marks() += std::string(phase) + '\t' + std::to_string(Now()) + '\n';
}

[[noreturn]] void EndChild() {
    const std::string& marks = Marks();
    if (write(STDOUT_FILENO, marks.data(), marks.size()) < 0) {
        _exit(1);
    }
    _exit(0);
}

// Marks the first window exposed and ends the process there; with phases, answers each
// message box at once and ends at the main window instead.
class FirstExpose : public QObject {
public:
    explicit FirstExpose(bool phases) : m_phases(phases) {}

    bool eventFilter(QObject* object, QEvent* event) override {
        if (m_phases && event->type() != QEvent::Expose) {
            // The first event a box receives comes while it is being made: what lies before
            // it is the work that asked for the box.
            if (auto* box = qobject_cast<QMessageBox*>(object); box && !m_made.contains(box)) {
                m_made.push_back(box);
                Mark("message box made");
            }
            return false;
        }
        if (event->type() != QEvent::Expose) {
            return false;
        }
        if (!m_phases) {
            Mark("first window shown");
            EndChild();
        }
        QWidget* widget = WidgetOf(object);
        if (auto* box = qobject_cast<QMessageBox*>(widget)) {
            if (!m_answered.contains(box)) {
                m_answered.push_back(box);
                Mark("message box shown");
                QMetaObject::invokeMethod(box, &QDialog::accept, Qt::QueuedConnection);
            }
            return false;
        }
        if (widget && (widget->inherits("zaq::CMainDialog") || widget->inherits("QTabWidget") ||
                       widget->findChild<QTabWidget*>())) {
            Mark("main window shown");
            EndChild();
        }
        return false;
    }

private:
    static QWidget* WidgetOf(QObject* object) {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->windowHandle() == object) {
                return widget;
            }
        }
        return nullptr;
    }

    bool m_phases;
    QList<QMessageBox*> m_made;
    QList<QMessageBox*> m_answered;
};

int RunZaq(int argc, char** argv, bool phases) {
    zaq::SetStartupPhaseRecorder(Mark);
    zaq::RecordCommandLine(1, argv);
    zaq::CSettingsApp app(argc, argv);
    FirstExpose filter(phases);
    app.installEventFilter(&filter);
    return app.run();
}

int RunBare(int argc, char** argv, bool phases) {
    QApplication app(argc, argv);
    Mark("QApplication");
    zaq::InstallRussianTranslations(app);
    Mark("translations");
    FirstExpose filter(phases);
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
    Mark("main window made");
    return dialog.exec();
}

// One fresh process: its marks as nanoseconds from spawning it, in the order they came;
// empty when it showed no window. Marks of the same name are numbered from the second on.
using Phases = std::vector<std::pair<std::string, long long>>;

Phases Measure(const char* self, const char* mode, bool phases) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    // The children's diagnostics would only get in the way of the figures.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    char* childArgv[] = {const_cast<char*>(self), const_cast<char*>("--child"),
                         const_cast<char*>(mode), const_cast<char*>(phases ? "phases" : "first"),
                         nullptr};
    pid_t pid = 0;
    const long long start = Now();
    const int rc = posix_spawn(&pid, self, &actions, nullptr, childArgv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (rc != 0) {
        close(pipeEnds[0]);
        return {};
    }
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
        out.append(buffer, static_cast<size_t>(n));
    }
    close(pipeEnds[0]);
    int status = 0;
    waitpid(pid, &status, 0);

    Phases result;
    std::map<std::string, int> seen;
    for (size_t at = 0; at < out.size();) {
        const size_t end = std::min(out.find('\n', at), out.size());
        const std::string line = out.substr(at, end - at);
        at = end + 1;
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) {
            continue;
        }
        std::string name = line.substr(0, tab);
        if (const int count = ++seen[name]; count > 1) {
            name += " " + std::to_string(count);
        }
        result.emplace_back(std::move(name), std::atoll(line.c_str() + tab + 1) - start);
    }
    if (result.empty() || result.back().first.find("shown") == std::string::npos) {
        return {};
    }
    return result;
}

double Median(std::vector<long long> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : static_cast<double>(values[values.size() / 2]);
}

double Ms(double ns) {
    return ns / 1e6;
}

// The first window: the first mark that says a window was shown.
long long FirstWindow(const Phases& phases) {
    for (const auto& [name, ns] : phases) {
        if (name.find("shown") != std::string::npos) {
            return ns;
        }
    }
    return -1;
}

// Each mark's median time from spawn and the median of the step that ended there, in the
// order of the first run.
void PrintPhases(const char* title, const std::vector<Phases>& runs) {
    std::printf("\n%s: median ms from process start, and of the step ending there\n", title);
    for (const auto& [name, unused] : runs.front()) {
        std::vector<long long> at;
        std::vector<long long> step;
        for (const Phases& run : runs) {
            long long previous = 0;
            for (const auto& [each, ns] : run) {
                if (each == name) {
                    at.push_back(ns);
                    step.push_back(ns - previous);
                    break;
                }
                previous = ns;
            }
        }
        std::printf("  %-28s %8.1f  %+7.1f\n", name.c_str(), Ms(Median(at)), Ms(Median(step)));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::strcmp(argv[1], "--child") == 0) {
        Mark("main entered");
        const bool phases = std::strcmp(argv[3], "phases") == 0;
        return std::strcmp(argv[2], "zaq") == 0 ? RunZaq(1, argv, phases)
                                                : RunBare(1, argv, phases);
    }

    int rounds = 15;
    bool phases = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--phases") == 0) {
            phases = true;
        } else {
            rounds = std::max(1, std::atoi(argv[i]));
        }
    }

    const bool callersSettings = std::getenv("WINDIR") != nullptr;
    std::filesystem::path dir;
    if (!callersSettings) {
        // A private Windows directory with a settings file naming a data source that does not
        // exist, and no data sources at all.
        dir = std::filesystem::temp_directory_path() /
              ("zaq-startup-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "ZAQ.ini", std::ios::binary)
            << "[DATABASE]\r\nODBC=ZaqBenchNoSuchSource\r\nUSER=zaq\r\nPASSWORD=zaq\r\n";
        std::ofstream(dir / "odbc.ini");
        std::ofstream(dir / "odbcinst.ini");
        setenv("WINDIR", dir.c_str(), 1);
        setenv("ODBCSYSINI", dir.c_str(), 1);
        setenv("ODBCINI", (dir / "odbc.ini").c_str(), 1);
    }
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") &&
        !std::getenv("WAYLAND_DISPLAY")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }

    std::vector<Phases> zaqRuns;
    std::vector<Phases> bareRuns;
    Measure(argv[0], "bare", phases);  // warms the file cache
    Measure(argv[0], "zaq", phases);
    bool failed = false;
    for (int i = 0; i < rounds && !failed; ++i) {
        bareRuns.push_back(Measure(argv[0], "bare", phases));
        zaqRuns.push_back(Measure(argv[0], "zaq", phases));
        failed = bareRuns.back().empty() || zaqRuns.back().empty();
    }
    if (!dir.empty()) {
        std::filesystem::remove_all(dir);
    }
    if (failed) {
        std::fprintf(stderr, "a child showed no window\n");
        return 1;
    }

    std::vector<long long> zaq;
    std::vector<long long> bare;
    for (const Phases& run : zaqRuns) {
        zaq.push_back(FirstWindow(run));
    }
    for (const Phases& run : bareRuns) {
        bare.push_back(FirstWindow(run));
    }
    const double zaqMs = Ms(Median(zaq));
    const double bareMs = Ms(Median(bare));
    std::printf("first window, median of %d fresh processes (QPA %s, %s)\n", rounds,
                std::getenv("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "default",
                callersSettings ? "the caller's settings" : "a data source that does not exist");
    const double zaqMin = Ms(static_cast<double>(*std::min_element(zaq.begin(), zaq.end())));
    const double bareMin = Ms(static_cast<double>(*std::min_element(bare.begin(), bare.end())));
    std::printf("  %-30s %8.1f ms  (min %.1f)\n",
                callersSettings ? "zaqsettings (its first box)" : "zaqsettings (connection box)",
                zaqMs, zaqMin);
    std::printf("  %-30s %8.1f ms  (min %.1f)\n", "bare dialog, eight tabs", bareMs, bareMin);
    std::printf("  %-30s %8.2f x   (target 1.20 x)\n", "ratio", zaqMs / bareMs);
    if (phases) {
        std::vector<long long> main;
        for (const Phases& run : zaqRuns) {
            main.push_back(run.back().second);
        }
        const double mainMs = Ms(Median(main));
        std::printf("  %-30s %8.1f ms  (%.2f x the bare dialog)\n", "zaqsettings, its main window",
                    mainMs, mainMs / bareMs);
        PrintPhases("zaqsettings", zaqRuns);
        PrintPhases("bare dialog", bareRuns);
    }
    return 0;
}
