// Time per read and per save of a large settings file, and the wall time of whole zaqctl
// processes on it: `set` against `show`, and `show` against `show` on a 1 KB file. Then the
// peak memory and time of `show` and `set` on files of 25 and 100 MB, of ordinary sections
// and of empty ones, and of the save as it goes in process: the whole file read into a
// string, handed to ProfileFile, the record written, the bytes taken and written out.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/FileNames.h"
#include "platform/Platform.h"
#include "settings/ProfileFile.h"
#include "settings/Settings.h"
#include "settings/SettingsKeys.h"
#include "store/CSettingsStore.h"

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

// The record's sections with 256 curves and 256 mappings.
std::string RecordText() {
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
    return text;
}

// A section of another program: 20 keys, about 850 bytes.
std::string OtherSection(int section) {
    std::string text = "[OTHER" + std::to_string(section) + "]\r\n";
    for (int key = 0; key < 20; ++key) {
        text += "Key" + std::to_string(key) + "=some value of another program " +
                std::to_string(section * 20 + key) + "\r\n";
    }
    return text;
}

// The record, then about 1 MB of sections of other programs.
std::string LargeFile() {
    std::string text = RecordText();
    for (int section = 0; text.size() < 1'100'000; ++section) {
        text += OtherSection(section);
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

// A pause longer than the clock's tick before each save, untimed, as before an operator's
// save: the file was not changed within the tick the save reads it in.
void LeaveAlone(benchmark::State& state) {
    state.PauseTiming();
    timespec tick{};
    clock_getres(CLOCK_REALTIME_COARSE, &tick);
    std::this_thread::sleep_for(std::chrono::nanoseconds(tick.tv_nsec) +
                                std::chrono::milliseconds(1));
    state.ResumeTiming();
}

void BM_SaveLargeSettingsFileLeftAlone(benchmark::State& state) {
    QuietPlatform quiet;
    zaq::InstallPlatform(&quiet);
    zaq::ReadSettingsFile(**zaq::ProfileFile::Load(TheFiles().Large()), zaq::GlobalSettings());
    zaq::CSettingsStore store;
    for (auto _ : state) {
        LeaveAlone(state);
        benchmark::DoNotOptimize(store.SaveSettings(TheFiles().Large()));
    }
    zaq::InstallPlatform(nullptr);
}
BENCHMARK(BM_SaveLargeSettingsFileLeftAlone)->Unit(benchmark::kMillisecond);

// The floor of a save: the file read once, then one bare durable write of the same bytes
// beside it (write, fsync, rename, directory fsync), with no lock, lease or check.
bool BareSave(const std::string& path) {
    std::string bytes;
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            return false;
        }
        struct stat info {};
        ::fstat(fd, &info);
        bytes.resize(static_cast<std::size_t>(info.st_size));
        const ssize_t n = ::read(fd, bytes.data(), bytes.size());
        ::close(fd);
        if (n != static_cast<ssize_t>(bytes.size())) {
            return false;
        }
    }
    const std::string temp = path + ".floor";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    const bool written =
        ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
        ::fsync(fd) == 0;
    ::close(fd);
    if (!written || ::rename(temp.c_str(), path.c_str()) != 0) {
        return false;
    }
    const std::string dir = fs::path(path).parent_path().string();
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = dirFd >= 0 && ::fsync(dirFd) == 0;
    if (dirFd >= 0) {
        ::close(dirFd);
    }
    return synced;
}

void BM_SaveFloorLargeSettingsFile(benchmark::State& state) {
    for (auto _ : state) {
        LeaveAlone(state);
        benchmark::DoNotOptimize(BareSave(TheFiles().Large()));
    }
}
BENCHMARK(BM_SaveFloorLargeSettingsFile)->Unit(benchmark::kMillisecond);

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

struct Run {
    double seconds = 0;
    long peakKiB = 0;  // the child's maximum resident set
    int status = -1;   // exit status; -1 when it did not exit
};

// One run of program with its output thrown away, in the work directory.
Run Spawn(const char* program, const std::vector<std::string>& arguments,
          const std::string& windir) {
    std::vector<std::string> env{"WINDIR=" + windir, "PATH=/usr/bin:/bin"};
    std::vector<char*> envp, argv{const_cast<char*>(program)};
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
    Run run;
    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, program, &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        struct rusage usage {};
        wait4(pid, &status, 0, &usage);
        run.peakKiB = usage.ru_maxrss;
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    auto end = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);
    run.seconds = std::chrono::duration<double>(end - start).count();
    return run;
}

// One zaqctl run with its output thrown away; wall time in seconds.
double RunZaqctl(const std::string& windir, const std::vector<std::string>& arguments) {
    return Spawn(ZAQCTL_PATH, arguments, windir).seconds;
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

enum class Shape { OrdinarySections, EmptySections };

// size bytes: sections of other programs or empty sections ("[]"), then the record's own
// sections, which show has to read the whole file to reach. Written in pieces.
std::uint64_t WriteLargeFile(const fs::path& path, std::uint64_t size, Shape shape) {
    const std::string record = RecordText();
    std::ofstream out(path, std::ios::binary);
    std::string piece;
    std::uint64_t written = 0;
    for (int section = 0; written + record.size() < size; ++section) {
        piece += shape == Shape::OrdinarySections ? OtherSection(section) : "[]\r\n";
        if (piece.size() >= (1 << 20) || written + piece.size() + record.size() >= size) {
            out << piece;
            written += piece.size();
            piece.clear();
        }
    }
    out << record;
    return written + record.size();
}

// What a save does once the file's whole bytes are in a string: the record written into
// them and the new bytes taken in one piece. Run in a process of its own.
int SaveInProcess(const std::string& path) {
    auto settings = std::make_unique<zaq::Settings>();
    {
        auto loaded = zaq::ProfileFile::LoadSections(path, zaq::SettingsSections());
        if (!loaded.ok() || !loaded->has_value()) {
            return 1;
        }
        zaq::ReadSettingsFile(**loaded, *settings);
    }
    zaq::StoreText(*settings, *zaq::FindSettingsKey("ZAQ", "DIR"), "C:\\ZAQ");
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.resize(static_cast<std::size_t>(fs::file_size(path)));
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    zaq::ProfileFile file(std::move(bytes));
    zaq::WriteSettingsFile(*settings, file);
    const std::string out = file.bytes();
    return zaq::ReplaceFileAtomically(path, out).ok() ? 0 : 1;
}

// Median time and highest peak of a few runs.
Run Measure(int runs, const std::function<Run()>& once) {
    std::vector<double> times;
    Run worst;
    for (int i = 0; i < runs; ++i) {
        Run run = once();
        times.push_back(run.seconds);
        worst.peakKiB = std::max(worst.peakKiB, run.peakKiB);
        worst.status = std::max(worst.status, run.status);
    }
    worst.seconds = Median(times);
    return worst;
}

std::string Figure(const Run& run, std::uint64_t size) {
    char text[64];
    std::snprintf(text, sizeof text, "%5.2fx %8.0f ms%s",
                  static_cast<double>(run.peakKiB) * 1024.0 / static_cast<double>(size),
                  run.seconds * 1e3, run.status == 0 ? "" : " (failed)");
    return text;
}

void ReportLargeFiles(const std::string& self) {
    std::printf(
        "\nPeak memory as a multiple of the file's size (target at most 3x on 100 MB) and median "
        "time of 3 runs:\n");
    std::printf("%-26s %-20s %-20s %-20s\n", "file", "zaqctl show", "zaqctl set",
                "save in process");
    const fs::path dir = TheFiles().root / "hostile";
    const fs::path file = dir / "ZAQ.ini";
    double worst[3] = {};  // highest peak on 100 MB, as a multiple of the size
    for (Shape shape : {Shape::OrdinarySections, Shape::EmptySections}) {
        double times[2][3] = {};
        const std::uint64_t megabytes[] = {25, 100};
        for (int i = 0; i < 2; ++i) {
            fs::create_directories(dir);
            const std::uint64_t size = WriteLargeFile(file, megabytes[i] * 1'000'000, shape);
            const Run show = Measure(3, [&] { return Spawn(ZAQCTL_PATH, {"show"}, dir); });
            const Run set = Measure(3, [&] {
                return Spawn(ZAQCTL_PATH, {"set", "ZAQ.DIR=C:\\ZAQ"}, dir);
            });
            const Run inProcess = Measure(3, [&] {
                return Spawn(self.c_str(), {"--save-in-process", file.string()}, dir);
            });
            times[i][0] = show.seconds;
            times[i][1] = set.seconds;
            times[i][2] = inProcess.seconds;
            if (megabytes[i] == 100) {
                const Run* runs[] = {&show, &set, &inProcess};
                for (int j = 0; j < 3; ++j) {
                    worst[j] = std::max(worst[j], static_cast<double>(runs[j]->peakKiB) * 1024.0 /
                                                      static_cast<double>(size));
                }
            }
            char name[64];
            std::snprintf(name, sizeof name, "%s, %3d MB",
                          shape == Shape::OrdinarySections ? "ordinary sections" : "empty sections",
                          static_cast<int>(megabytes[i]));
            std::printf("%-26s %-20s %-20s %-20s\n", name, Figure(show, size).c_str(),
                        Figure(set, size).c_str(), Figure(inProcess, size).c_str());
            fs::remove_all(dir);
        }
        std::printf(
            "%-26s %-20s %-20s %-20s\n", "  time 100 MB / 25 MB",
            (std::to_string(times[1][0] / times[0][0]).substr(0, 4) + "x").c_str(),
            (std::to_string(times[1][1] / times[0][1]).substr(0, 4) + "x").c_str(),
            (std::to_string(times[1][2] / times[0][2]).substr(0, 4) + "x (linear: 4x)").c_str());
    }
    std::printf("highest peak on 100 MB: show %.2fx, set %.2fx, in process %.2fx (target 3x)\n",
                worst[0], worst[1], worst[2]);
    // A sparse file costs no disk; it is refused for its size, not read.
    fs::create_directories(dir);
    { std::ofstream(file, std::ios::binary) << RecordText(); }
    fs::resize_file(file, std::uint64_t{5} << 30);
    const Run show = Spawn(ZAQCTL_PATH, {"show"}, dir);
    const Run set = Spawn(ZAQCTL_PATH, {"set", "ZAQ.DIR=C:\\ZAQ"}, dir);
    std::printf(
        "5 GiB sparse file: show exit %d, %ld KiB, %.0f ms; set exit %d, %ld KiB, %.0f ms\n",
        show.status, show.peakKiB, show.seconds * 1e3, set.status, set.peakKiB, set.seconds * 1e3);
    fs::remove_all(dir);
}

// The save of the 1 MB file against its floors, in turns, each after the file was left alone
// for a clock tick: the bare durable write of the bytes read, and that after the settings were
// read from the file as a start reads them (the save has to find them in it too).
void ReportSaveAgainstFloor() {
    QuietPlatform quiet;
    zaq::InstallPlatform(&quiet);
    zaq::ReadSettingsFile(**zaq::ProfileFile::Load(TheFiles().Large()), zaq::GlobalSettings());
    zaq::CSettingsStore store;
    timespec tick{};
    clock_getres(CLOCK_REALTIME_COARSE, &tick);
    const auto pause = std::chrono::nanoseconds(tick.tv_nsec) + std::chrono::milliseconds(1);
    const auto time = [&](const std::function<void()>& once) {
        std::this_thread::sleep_for(pause);
        const auto start = std::chrono::steady_clock::now();
        once();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    auto read = std::make_unique<zaq::Settings>();
    std::vector<double> saves, floors, parsedFloors;
    for (int i = 0; i < 101; ++i) {
        saves.push_back(
            time([&] { benchmark::DoNotOptimize(store.SaveSettings(TheFiles().Large())); }));
        floors.push_back(time([&] { benchmark::DoNotOptimize(BareSave(TheFiles().Large())); }));
        parsedFloors.push_back(time([&] {
            auto file = zaq::ProfileFile::LoadSections(TheFiles().Large(), zaq::SettingsSections());
            zaq::ReadSettingsFile(**file, *read);
            benchmark::DoNotOptimize(BareSave(TheFiles().Large()));
        }));
    }
    zaq::InstallPlatform(nullptr);
    const double save = Median(saves);
    const double bare = Median(floors);
    const double parsed = Median(parsedFloors);
    std::printf(
        "\nSave of the 1 MB file, median of 101 runs in turns: %.2f ms; floor (read, write, "
        "fsync, rename, directory fsync) %.2f ms, %.2fx; with the settings read %.2f ms, %.2fx "
        "(target 1.1x)\n",
        save * 1e3, bare * 1e3, save / bare, parsed * 1e3, save / parsed);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--save-in-process") == 0) {
        return SaveInProcess(argv[2]);
    }
    if (argc == 3 && std::strcmp(argv[1], "--bare-save") == 0) {
        return BareSave(argv[2]) ? 0 : 1;
    }
    if (argc == 2 && std::strcmp(argv[1], "--save-against-floor") == 0) {
        ReportSaveAgainstFloor();
        return 0;
    }
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    // With a filter, only the benchmarks it picks: a profile of one of them stays clean.
    bool filtered = false;
    for (int i = 1; i < argc; ++i) {
        filtered = filtered || std::strncmp(argv[i], "--benchmark_filter", 18) == 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (filtered) {
        return 0;
    }

    // Taken in turns, so that a burst of load on the machine falls on all three alike.
    std::vector<double> showLargeTimes, setLargeTimes, showSmallTimes, bareSaveTimes;
    for (int i = 0; i < 41; ++i) {
        showLargeTimes.push_back(RunZaqctl(Dir("large"), {"show"}));
        setLargeTimes.push_back(RunZaqctl(Dir("large"), {"set", "ZAQ.DIR=C:\\ZAQ"}));
        showSmallTimes.push_back(RunZaqctl(Dir("small"), {"show"}));
        bareSaveTimes.push_back(
            Spawn(self.c_str(), {"--bare-save", TheFiles().Large()}, Dir("large")).seconds);
    }
    const double showLarge = Median(showLargeTimes);
    const double setLarge = Median(setLargeTimes);
    const double showSmall = Median(showSmallTimes);
    std::printf(
        "\nzaqctl, median of 41 runs: show 1 MB %.2f ms, set 1 MB %.2f ms, show 1 KB %.2f ms\n",
        showLarge * 1e3, setLarge * 1e3, showSmall * 1e3);
    std::printf("set / show on the 1 MB file:      %.2fx (target 1.5x)\n", setLarge / showLarge);
    std::printf("show 1 MB / show 1 KB:            %.2fx (target 1.5x)\n", showLarge / showSmall);
    // The floor of `set` as a process: one that reads the file and writes it back durably.
    const double bareSave = Median(bareSaveTimes);
    std::printf(
        "set 1 MB / a process that reads the file and writes it back durably (%.2f ms): "
        "%.2fx\n",
        bareSave * 1e3, setLarge / bareSave);
    ReportSaveAgainstFloor();
    ReportLargeFiles(self);
    return 0;
}
