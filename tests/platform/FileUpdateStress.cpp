// Figures for how the settings file fares against another program and against kills:
//   file_update_stress saves N    N saves (by rename, then in place) against a peer that
//                                 rewrites the file in place, taking no lock; prints how many
//                                 saves were made from a version the peer was midway through
//   file_update_stress reads N    the same for N reads
//   file_update_stress kills N    N kills of a process saving in place at random moments;
//                                 prints how many left the file torn, and how many files the
//                                 next start did not make whole
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>

#include "platform/FileUpdate.h"
#include "platform/InPlaceWrite.h"
#include "platform/SettledFile.h"
#include "support/TempDir.h"

namespace {

using namespace std::chrono_literals;
using zaq::Result;

std::string Version(int number, int sections) {
    std::string text = "VERSION=" + std::to_string(number) + "\n";
    for (int i = 0; i < sections; ++i) {
        text += "[SECTION" + std::to_string(i) + "]\nODBC=ZAQ" + std::to_string(number) + "\n";
    }
    return text;
}

int NumberOf(const std::string& text) {
    return text.starts_with("VERSION=") ? std::atoi(text.c_str() + 8) : -1;
}

bool IsWhole(const std::string& text, int sections) {
    const int number = NumberOf(text);
    return number >= 0 && text == Version(number, sections);
}

constexpr int kSections = 400;

pid_t StartPeer(const std::string& path) {
    const pid_t pid = fork();
    if (pid == 0) {
        std::mt19937 random(42);
        for (int k = 1;; ++k) {
            const std::string text = Version(k, kSections);
            const int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
            // Now and then held up, as a busy machine holds a process up: after the cut, or
            // halfway through the text.
            const auto stall = std::chrono::microseconds(random() % 3 == 0 ? random() % 50000 : 0);
            const std::size_t stallAt = random() % 2 == 0 ? 0 : text.size() / 2;
            for (std::size_t at = 0; at < text.size(); at += 1024) {
                if (at / 1024 == stallAt / 1024) {
                    std::this_thread::sleep_for(stall);
                }
                (void)!write(fd, text.data() + at, std::min<std::size_t>(1024, text.size() - at));
            }
            close(fd);
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
        }
    }
    return pid;
}

void Stop(pid_t pid) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

int Saves(int count) {
    for (bool inPlace : {false, true}) {
        zaq::test::TempDir dir;
        const std::string path = dir.write("zaq.ini", Version(0, kSections));
        if (inPlace) {
            (void)!link(path.c_str(), dir.file("second link").c_str());
        }
        const pid_t peer = StartPeer(path);
        int torn = 0;
        int tornInputs = 0;
        int failed = 0;
        for (int i = 0; i < count; ++i) {
            std::string used;
            Result<zaq::UpdateOutcome> saved = zaq::UpdateFile(path, [&](std::string current) {
                used = current;
                tornInputs += IsWhole(current, kSections) ? 0 : 1;
                return Result<std::string>(std::move(current));
            });
            if (!saved) {
                ++failed;
            } else if (!IsWhole(used, kSections)) {
                ++torn;
            }
        }
        Stop(peer);
        std::printf(
            "%s: %d saves, %d made from a torn version, %d torn versions handed to the "
            "rewrite, %d failed\n",
            inPlace ? "in place" : "by rename", count, torn, tornInputs, failed);
    }
    return 0;
}

int Reads(int count) {
    zaq::test::TempDir dir;
    const std::string path = dir.write("zaq.ini", Version(0, kSections));
    const pid_t peer = StartPeer(path);
    int torn = 0;
    int failed = 0;
    for (int i = 0; i < count; ++i) {
        Result<std::optional<std::string>> read = zaq::ReadSettledFile(path);
        if (!read) {
            ++failed;
        } else if (!IsWhole(read->value_or(""), kSections)) {
            ++torn;
        }
        std::this_thread::sleep_for(1ms);
    }
    Stop(peer);
    std::printf("reads: %d, %d torn, %d failed\n", count, torn, failed);
    return 0;
}

int g_recorded = -1;

void TellRecorded(zaq::InPlaceStep step) {
    if (step == zaq::InPlaceStep::Recorded) {
        (void)!write(g_recorded, "x", 1);
    }
}

int Kills(int count) {
    constexpr int kLong = 100000;  // about 2.7 MB: a write takes many pieces
    zaq::test::TempDir state;
    setenv("XDG_STATE_HOME", state.path().c_str(), 1);
    zaq::test::TempDir dir;
    const std::string path = dir.write("zaq.ini", Version(0, kLong));
    (void)!link(path.c_str(), dir.file("second link").c_str());
    std::mt19937 random(7);
    // How long one save takes here: the kills fall anywhere within one.
    const auto started = std::chrono::steady_clock::now();
    (void)zaq::UpdateFile(path,
                          [&](std::string) { return Result<std::string>(Version(0, kLong)); });
    const auto period = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - started);
    std::printf("one save in place of %zu bytes takes %lld us\n", Version(0, kLong).size(),
                static_cast<long long>(period.count()));
    int tornByKill = 0;
    int corrupt = 0;
    int failed = 0;
    for (int i = 0; i < count; ++i) {
        int saving[2];
        if (pipe(saving) != 0) {
            return 1;
        }
        const pid_t saver = fork();
        if (saver == 0) {
            close(saving[0]);
            // Every other kill aims at the write itself: it comes at most 2 ms after the
            // record is made; the others fall anywhere within a save.
            g_recorded = saving[1];
            if (i % 2 == 1) {
                zaq::SetInPlaceHook(&TellRecorded);
            }
            // Alternates a long and a short version, so that a cut is due every other time.
            for (int k = 1 + i * 100;; ++k) {
                const int sections = k % 2 ? kLong / 2 : kLong;
                const std::string text = Version(k, sections);
                if (i % 2 == 0) {
                    (void)!write(saving[1], "x", 1);
                }
                (void)zaq::UpdateFile(path, [&](std::string) { return Result<std::string>(text); });
            }
        }
        close(saving[1]);
        char byte = 0;
        (void)!read(saving[0], &byte, 1);
        close(saving[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(
            random() % (i % 2 == 1 ? 2000 : static_cast<unsigned long>(period.count()))));
        Stop(saver);
        // What the kill left, looked at without the next start's help.
        const std::string left = dir.read("zaq.ini");
        const bool whole = IsWhole(left, kLong) || IsWhole(left, kLong / 2);
        tornByKill += whole ? 0 : 1;
        Result<std::optional<std::string>> read = zaq::ReadSettledFile(path);
        if (!read) {
            ++failed;
            continue;
        }
        const std::string now = dir.read("zaq.ini");
        if (!(IsWhole(now, kLong) || IsWhole(now, kLong / 2)) || read->value_or("") != now) {
            ++corrupt;
        }
    }
    std::printf(
        "kills: %d, %d left the file torn, %d files not whole after the next start, "
        "%d reads failed\n",
        count, tornByKill, corrupt, failed);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s saves|reads|kills N\n", argv[0]);
        return 2;
    }
    const int count = std::atoi(argv[2]);
    if (std::strcmp(argv[1], "saves") == 0) {
        return Saves(count);
    }
    if (std::strcmp(argv[1], "reads") == 0) {
        return Reads(count);
    }
    if (std::strcmp(argv[1], "kills") == 0) {
        return Kills(count);
    }
    std::fprintf(stderr, "usage: %s saves|reads|kills N\n", argv[0]);
    return 2;
}
