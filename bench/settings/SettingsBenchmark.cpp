// Time per read and per save of a large settings file, and the wall time of whole zaqctl
// processes on it: `set` against `show`, and `show` against `show` on a 1 KB file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/FileNames.h"
#include "platform/Platform.h"
#include "settings/CSettingsStore.h"
#include "settings/ProfileFile.h"
#include "settings/Settings.h"
#include "settings/SettingsKeys.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

class QuietPlatform : public zaq::Platform {
public:
    zaq::MessageAnswer ShowMessage(const zaq::MessageBoxRequest&) override {
        return zaq::MessageAnswer::Ok;
    }
    void AppendReport(std::string_view) override {}
};

// 256 curves, 256 mappings and about 1 MB of sections of other programs.
std::string LargeFile() {
    std::string text = "[DATABASE]\r\nODBC=ZAQ\r\nUSER=ZAQ\r\nPASSWORD=DFY\r\n";
    text += "[GODOGRAPH]\r\nTOTAL#=256\r\nN#=0\r\nDIR=C:\\ZAQ\\curves\r\n";
    for (int i = 0; i < 256; ++i) {
        text += "DIR" + std::to_string(i) + "=C:\\ZAQ\\curves\\curve" + std::to_string(i) + "\r\n";
        text += "NAME" + std::to_string(i) + "=curve " + std::to_string(i) + "\r\n";
    }
    text += "[DIRSMAP]\r\n#=256\r\n";
    for (int i = 0; i < 256; ++i) {
        text += "DIR" + std::to_string(i) + "=/data/archive/" + std::to_string(i) + "\r\n";
        text += "NAME" + std::to_string(i) + "=\\\\server\\archive\\" + std::to_string(i) + "\r\n";
    }
    for (int section = 0; text.size() < 1'100'000; ++section) {
        text += "[OTHER" + std::to_string(section) + "]\r\n";
        for (int key = 0; key < 20; ++key) {
            text += "Key" + std::to_string(key) + "=some value of another program " +
                    std::to_string(section * 20 + key) + "\r\n";
        }
    }
    return text;
}

// The same data source as the large file, so that both shows make the same connection attempt.
std::string SmallFile() {
    std::string text = "[DATABASE]\r\nODBC=ZAQ\r\nUSER=ZAQ\r\nPASSWORD=DFY\r\n";
    while (text.size() < 1000) {
        text += "[GODOGRAPH]\r\nDIR=C:\\ZAQ\\curves\\and\\some\\more\r\n";
    }
    return text;
}

struct Files {
    Files() {
        root = fs::temp_directory_path() / ("zaq-bench-" + std::to_string(getpid()));
        fs::create_directories(root / "large");
        fs::create_directories(root / "small");
        fs::create_directories(root / "work");
        std::ofstream(root / "large" / "ZAQ.ini", std::ios::binary) << LargeFile();
        std::ofstream(root / "small" / "ZAQ.ini", std::ios::binary) << SmallFile();
    }
    ~Files() { fs::remove_all(root); }
    std::string Large() const { return (root / "large" / "ZAQ.ini").string(); }
    fs::path root;
};

Files& TheFiles() {
    static Files files;
    return files;
}

// As ReadFromFiles reads: only the record's sections are kept.
void BM_ReadLargeSettingsFile(benchmark::State& state) {
    auto settings = std::make_unique<zaq::Settings>();
    for (auto _ : state) {
        auto file = zaq::ProfileFile::LoadSections(TheFiles().Large(), zaq::SettingsSections());
        zaq::ReadSettingsFile(**file, *settings);
        benchmark::DoNotOptimize(settings->curves[255].name.c_str());
    }
}
BENCHMARK(BM_ReadLargeSettingsFile)->Unit(benchmark::kMillisecond);

// The whole file, as SaveSettings takes it before writing.
void BM_LoadWholeLargeSettingsFile(benchmark::State& state) {
    for (auto _ : state) {
        auto file = zaq::ProfileFile::Load(TheFiles().Large());
        benchmark::DoNotOptimize(file->has_value());
    }
}
BENCHMARK(BM_LoadWholeLargeSettingsFile)->Unit(benchmark::kMillisecond);

void BM_SaveLargeSettingsFile(benchmark::State& state) {
    QuietPlatform quiet;
    zaq::InstallPlatform(&quiet);
    zaq::ReadSettingsFile(**zaq::ProfileFile::Load(TheFiles().Large()), zaq::GlobalSettings());
    zaq::CSettingsStore store;
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.SaveSettings(TheFiles().Large()));
    }
    zaq::InstallPlatform(nullptr);
}
BENCHMARK(BM_SaveLargeSettingsFile)->Unit(benchmark::kMillisecond);

// What `zaqctl set` does in-process.
void BM_ReadThenSaveLargeSettingsFile(benchmark::State& state) {
    QuietPlatform quiet;
    zaq::InstallPlatform(&quiet);
    const std::string large = (TheFiles().root / "large").string();
    setenv("WINDIR", large.c_str(), 1);
    for (auto _ : state) {
        zaq::CSettingsStore store;
        store.ReadFromFiles();
        benchmark::DoNotOptimize(store.SaveSettings(store.WindowsDirectoryFile()));
    }
    unsetenv("WINDIR");
    zaq::InstallPlatform(nullptr);
}
BENCHMARK(BM_ReadThenSaveLargeSettingsFile)->Unit(benchmark::kMillisecond);

// One zaqctl run with its output thrown away; wall time in seconds.
double RunZaqctl(const std::string& windir, const std::vector<std::string>& arguments) {
    std::vector<std::string> env{"WINDIR=" + windir, "PATH=/usr/bin:/bin"};
    std::vector<char*> envp, argv{const_cast<char*>(ZAQCTL_PATH)};
    for (auto& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    std::vector<std::string> args = arguments;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const std::string work = (TheFiles().root / "work").string();
    posix_spawn_file_actions_addchdir_np(&actions, work.c_str());
    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, ZAQCTL_PATH, &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
    }
    auto end = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);
    return std::chrono::duration<double>(end - start).count();
}

std::string Dir(const char* name) {
    return (TheFiles().root / name).string();
}

void BM_ZaqctlShowLarge(benchmark::State& state) {
    for (auto _ : state) {
        state.SetIterationTime(RunZaqctl(Dir("large"), {"show"}));
    }
}
BENCHMARK(BM_ZaqctlShowLarge)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ZaqctlSetLarge(benchmark::State& state) {
    for (auto _ : state) {
        state.SetIterationTime(RunZaqctl(Dir("large"), {"set", "ZAQ.DIR=C:\\ZAQ"}));
    }
}
BENCHMARK(BM_ZaqctlSetLarge)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ZaqctlShowSmall(benchmark::State& state) {
    for (auto _ : state) {
        state.SetIterationTime(RunZaqctl(Dir("small"), {"show"}));
    }
}
BENCHMARK(BM_ZaqctlShowSmall)->UseManualTime()->Unit(benchmark::kMillisecond);

double Median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Taken in turns, so that a burst of load on the machine falls on all three alike.
    std::vector<double> showLargeTimes, setLargeTimes, showSmallTimes;
    for (int i = 0; i < 41; ++i) {
        showLargeTimes.push_back(RunZaqctl(Dir("large"), {"show"}));
        setLargeTimes.push_back(RunZaqctl(Dir("large"), {"set", "ZAQ.DIR=C:\\ZAQ"}));
        showSmallTimes.push_back(RunZaqctl(Dir("small"), {"show"}));
    }
    const double showLarge = Median(showLargeTimes);
    const double setLarge = Median(setLargeTimes);
    const double showSmall = Median(showSmallTimes);
    std::printf(
        "\nzaqctl, median of 41 runs: show 1 MB %.2f ms, set 1 MB %.2f ms, show 1 KB %.2f ms\n",
        showLarge * 1e3, setLarge * 1e3, showSmall * 1e3);
    std::printf("set / show on the 1 MB file:      %.2fx (target 1.5x)\n", setLarge / showLarge);
    std::printf("show 1 MB / show 1 KB:            %.2fx (target 1.5x)\n", showLarge / showSmall);
    return 0;
}
