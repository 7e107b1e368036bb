#include "platform/engines/ModuleLoader.h"

#include "support/TestEnvironment.h"
#include "support/qt/LogLines.h"

#include <gtest/gtest.h>

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// One load segment of a crafted file: the bytes of the file it maps.
struct Segment {
    std::uint64_t offset = 0;
    std::uint64_t bytes = 0;
};

// A shared object's header for this processor with its program headers right after it, each a load
// segment; `fileBytes` (when larger) makes the file that long, sparse, so a huge file costs no disk.
std::string craftedModule(
    const std::filesystem::path& path, const std::vector<Segment>& segments, std::uint64_t fileBytes = 0)
{
    ElfW(Ehdr) header {};
    {
        std::ifstream executable("/proc/self/exe", std::ios::binary);
        executable.read(reinterpret_cast<char*>(&header), sizeof header);
    }
    header.e_type = ET_DYN;
    header.e_phoff = sizeof header;
    header.e_phentsize = sizeof(ElfW(Phdr));
    header.e_phnum = static_cast<ElfW(Half)>(segments.size());
    header.e_shoff = 0;
    header.e_shnum = 0;
    header.e_shstrndx = 0;
    std::string bytes(sizeof header + segments.size() * sizeof(ElfW(Phdr)), '\0');
    std::memcpy(bytes.data(), &header, sizeof header);
    for (std::size_t i = 0; i < segments.size(); ++i) {
        ElfW(Phdr) segment {};
        segment.p_type = PT_LOAD;
        segment.p_offset = segments[i].offset;
        segment.p_filesz = segments[i].bytes;
        segment.p_memsz = segments[i].bytes;
        segment.p_align = 0x1000;
        std::memcpy(bytes.data() + sizeof header + i * sizeof segment, &segment, sizeof segment);
    }
    test::writeFile(path, bytes);
    if (fileBytes > bytes.size()) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::ftruncate(fd, static_cast<off_t>(fileBytes)), 0);
        ::close(fd);
    }
    return path.string();
}

// Segments that each map the whole of a file of `fileBytes`.
std::vector<Segment> eachOverAll(std::size_t count, std::uint64_t fileBytes)
{
    return std::vector<Segment>(count, Segment { 0, fileBytes });
}

// Only the check's verdict and how much it read are asserted: never how long it took.
TEST(ModuleLoader, TheCheckRefusesWhatNoModuleLooksLikeAndReadsABoundedPart)
{
    const test::TempDir folder;
    constexpr std::uint64_t kMiB = 1 << 20;
    constexpr std::uint64_t kGiB = std::uint64_t { 1 } << 30;
    // The header and a dozen program headers: what a check that stops at the headers reads.
    constexpr std::uint64_t kHeadersOnly = 64 * 1024;
    struct Row {
        const char* name;
        std::string path;
        // What the check says is wrong, as its start; nothing for a sound module.
        std::optional<std::string> fault;
        // The most it may read of the file, and the least: a module is read through, so that
        // dlopen, under the dynamic linker's lock, meets a slow disk no more.
        std::uint64_t mostRead;
        std::uint64_t leastRead = 0;
    };
    const auto small = [](std::size_t count) {
        const std::uint64_t bytes = sizeof(ElfW(Ehdr)) + count * sizeof(ElfW(Phdr));
        return eachOverAll(count, bytes);
    };
    const Row rows[] = {
        { "built_module", ZORV_BINARY_DIR "/zorvik-heif.so", std::nullopt, ModuleLoader::kMaxMappedBytes, 16 * 1024 },
        { "largest_built_module", ZORV_BINARY_DIR "/zorvik-media.so", std::nullopt, ModuleLoader::kMaxMappedBytes,
            64 * 1024 },
        { "a_dozen_segments", craftedModule(folder / "dozen.so", small(12)), std::nullopt, kHeadersOnly },
        { "thousands_of_segments", craftedModule(folder / "thousands.so", small(5000)),
            "is damaged (5000 program headers", kHeadersOnly },
        // 64 segments, each over a whole sparse file of 4 GiB: 256 GiB to read, segment by segment.
        { "many_segments_over_a_huge_sparse_file",
            craftedModule(folder / "huge.so", eachOverAll(64, 4 * kGiB - 4096), 4 * kGiB - 4096),
            "is too large for a module (4096 MiB", kHeadersOnly },
        // Within the size of a module's file, but mapping far more than a module maps.
        { "segments_mapping_more_than_a_module",
            craftedModule(folder / "wide.so", { { 0, 600 * kMiB }, { 600 * kMiB, 300 * kMiB } }, 900 * kMiB),
            "is damaged (its segments map 900 MiB", kHeadersOnly },
        // The same bytes listed many times are read once.
        { "many_segments_over_the_same_bytes", craftedModule(folder / "same.so", eachOverAll(60, 8 * kMiB), 8 * kMiB),
            std::nullopt, 8 * kMiB + kHeadersOnly, 8 * kMiB },
        { "a_segment_past_the_end_of_the_file",
            craftedModule(folder / "short.so", { { 0, 4096 }, { 4096, 64 * kMiB } }, 8192),
            "is cut short (8192 bytes of the", kHeadersOnly },
        { "a_segment_beyond_any_file", craftedModule(folder / "beyond.so", { { UINT64_MAX - 16, 4096 } }, 8192),
            "is damaged (a segment lies beyond any file)", kHeadersOnly },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ModuleLoader::FileCheck check = ModuleLoader::inspectFile(row.path);
        EXPECT_LE(check.bytesRead, row.mostRead);
        EXPECT_GE(check.bytesRead, row.leastRead);
        EXPECT_EQ(ModuleLoader::checkFile(row.path), check.fault);
        if (!row.fault) {
            EXPECT_EQ(check.fault, std::nullopt);
            continue;
        }
        if (!check.fault) {
            ADD_FAILURE() << "accepted";
            continue;
        }
        EXPECT_EQ(check.fault->rfind(*row.fault, 0), 0u) << *check.fault;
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
