#include "platform/engines/ModuleLoader.h"

#include "support/TestEnvironment.h"
#include "support/qt/LogLines.h"

#include <gtest/gtest.h>

#include <elf.h>
#include <link.h>

#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// A shared object's header for this processor with `count` program headers right after it, each a
// load segment that maps the whole file: every one of them is there to read.
std::string sharedObjectWithSegments(unsigned count)
{
    ElfW(Ehdr) own {};
    {
        std::ifstream executable("/proc/self/exe", std::ios::binary);
        executable.read(reinterpret_cast<char*>(&own), sizeof own);
    }
    ElfW(Ehdr) header = own;
    header.e_type = ET_DYN;
    header.e_phoff = sizeof header;
    header.e_phentsize = sizeof(ElfW(Phdr));
    header.e_phnum = static_cast<ElfW(Half)>(count);
    header.e_shoff = 0;
    header.e_shnum = 0;
    header.e_shstrndx = 0;
    const std::size_t size = sizeof header + std::size_t { count } * sizeof(ElfW(Phdr));
    std::string bytes(size, '\0');
    std::memcpy(bytes.data(), &header, sizeof header);
    for (unsigned i = 0; i < count; ++i) {
        ElfW(Phdr) segment {};
        segment.p_type = PT_LOAD;
        segment.p_offset = 0;
        segment.p_filesz = size;
        segment.p_memsz = size;
        segment.p_align = 0x1000;
        std::memcpy(bytes.data() + sizeof header + i * sizeof segment, &segment, sizeof segment);
    }
    return bytes;
}

TEST(ModuleLoader, AFileWithFarMoreSegmentsThanAModuleHasIsRefused)
{
    const test::TempDir folder;
    struct Row {
        const char* name;
        std::string path;
        // What the check says is wrong; nothing for a sound module.
        std::optional<std::string> fault;
    };
    const auto crafted = [&](const char* name, unsigned count) {
        const std::string path = (folder / name).string();
        test::writeFile(path, sharedObjectWithSegments(count));
        return path;
    };
    const Row rows[] = {
        { "built_module", ZORV_BINARY_DIR "/zorvik-heif.so", std::nullopt },
        { "a_dozen_segments", crafted("dozen.so", 12), std::nullopt },
        { "thousands_of_segments", crafted("thousands.so", 5000), "is damaged (5000 program headers" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<std::string> fault = ModuleLoader::checkFile(row.path);
        if (!row.fault) {
            EXPECT_EQ(fault, std::nullopt);
            continue;
        }
        ASSERT_TRUE(fault.has_value());
        EXPECT_EQ(fault->rfind(*row.fault, 0), 0u) << *fault;
    }
}

// What the loader says goes to the program's log, as every other line does: escaped, and where
// whoever reads the log looks.
TEST(ModuleLoader, AModuleThatCantBeLoadedIsNamedInTheProgramsLog)
{
    test::LogLines log;
    const ModuleLoader::Outcome outcome = ModuleLoader::open({ "zorvik-absent.so", "zorv::AbsentEngine", nullptr });
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().text(), "couldn't load zorvik-absent.so: is missing");
    EXPECT_TRUE(log.lines.contains("Zorvik: couldn't load zorvik-absent.so: is missing"))
        << log.lines.join('\n').toStdString();
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
