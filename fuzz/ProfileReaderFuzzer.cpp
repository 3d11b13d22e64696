// Feeds arbitrary bytes to the settings-file reader and writer. Besides crashes and reads
// past a buffer it checks that an untouched file keeps its bytes and that what an edited
// file says in memory is what its bytes say when read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "settings/ProfileFile.h"
#include "settings/Settings.h"
#include "settings/SettingsKeys.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

std::string Describe(const zaq::Settings& settings) {
    std::string out;
    for (const zaq::SettingsKey& key : zaq::SettingsKeys()) {
        out += zaq::FormatValue(settings, key);
        out += '\n';
    }
    for (std::size_t i = 0; i < zaq::ListLength(settings.curveCount); ++i) {
        out += settings.curves[i].name.view();
        out += settings.curves[i].directory.view();
    }
    for (std::size_t i = 0; i < zaq::ListLength(settings.mappingCount); ++i) {
        out += settings.mappings[i].databaseDirectory.view();
        out += settings.mappings[i].localDirectory.view();
    }
    return out;
}

// Records of 270 KB each, made once: allocating them per input would dominate the run.
zaq::Settings& Fresh(int which) {
    static const auto blank = std::make_unique<zaq::Settings>();
    static const std::unique_ptr<zaq::Settings> records[] = {std::make_unique<zaq::Settings>(),
                                                             std::make_unique<zaq::Settings>(),
                                                             std::make_unique<zaq::Settings>()};
    *records[which] = *blank;
    return *records[which];
}

// A name made of letters only, so that it reads back as the same name.
std::string Name(const std::uint8_t* data, std::size_t size, std::size_t from) {
    std::string name;
    for (std::size_t i = from; i < size && name.size() < 3; ++i) {
        name.push_back(static_cast<char>('A' + data[i] % 4));
    }
    return name.empty() ? "S" : name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    zaq::ProfileFile file(bytes);
    Check(file.bytes() == bytes);

    zaq::Settings& settings = Fresh(0);
    zaq::ReadSettingsFile(file, settings);
    Check(settings.curveCount <= zaq::kListCapacity);
    Check(settings.mappingCount <= zaq::kListCapacity);

    const std::string section = Name(data, size, 0);
    const std::string key = Name(data, size, 3);
    const std::string other = Name(data, size, 6);
    file.WriteText(section, key, "v");
    Check(file.ReadText(section, key, "", 256) == "v");
    file.DeleteKey(section, other);
    zaq::WriteSettingsFile(settings, file);

    const zaq::ProfileFile again(file.bytes());
    for (const std::string& k : {key, other}) {
        Check(again.ReadText(section, k, "-", 256) == file.ReadText(section, k, "-", 256));
    }
    zaq::Settings& inMemory = Fresh(1);
    zaq::Settings& reread = Fresh(2);
    zaq::ReadSettingsFile(file, inMemory);
    zaq::ReadSettingsFile(again, reread);
    Check(Describe(inMemory) == Describe(reread));
    return 0;
}
