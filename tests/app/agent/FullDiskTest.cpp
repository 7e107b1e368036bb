/*
 * Checks that the agent's MCP tools, on a full disk, fail with the system's no-space message and
 * leave the background library as it was. A fixture wires a BackgroundStore in a temporary folder
 * to a LibraryService whose permission switch is always on, and that to an MCPServer. Tools are
 * called by handing JSON-RPC lines straight to the server's handle. One test injects the failure
 * through test::FullDisk; the other mounts a 256 KiB tmpfs over the folder and fills it to the
 * last byte.
 */
#include "ZorvApp/agent/LibraryService.h"
#include "ZorvApp/present/BackgroundStore.h"
#include "core/agent/MCPServer.h"
#include "support/TestEnvironment.h"
#include "support/app/FailingCalls.h"
#include "support/qt/PrivateSessionBus.h"

#include <QDir>
#include <QImage>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

namespace fs = std::filesystem;
using nlohmann::json;

// The agent's service with the permission switch on; everything else is the real one.
class AllowedLibrary : public LibraryService {
public:
    using LibraryService::LibraryService;
    // Always open, so the full disk is the only cause of the errors these tests look for.
    bool agentsAllowed() override { return true; }
};

struct Reply {
    std::string text;
    bool isError = false;
};

// Builds a tools/call request and returns the first content text and the isError flag; a missing
// reply or field gives empty text and false instead of throwing.
Reply callTool(MCPServer& server, const std::string& tool, const json& arguments)
{
    const json request = { { "jsonrpc", "2.0" }, { "id", 1 }, { "method", "tools/call" },
        { "params", { { "name", tool }, { "arguments", arguments } } } };
    const auto line = server.handle(request.dump());
    EXPECT_TRUE(line);
    const json result = json::parse(line.value_or("{}")).value("result", json::object());
    return { result.value("content", json::array({ json::object() })).at(0).value("text", ""),
        result.value("isError", false) };
}

json gradient(const std::string& name)
{
    return { { "name", name }, { "type", "linear" }, { "colors", { "#FF6B6B", "#4ECDC4" } }, { "width", 64 },
        { "height", 64 } };
}

std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Sorted so the comparison with the expected list does not depend on directory order.
    std::sort(names.begin(), names.end());
    return names;
}

class AgentOnAFullDisk : public ::testing::Test {
protected:
    fs::path backgrounds() const { return disk.path() / "Backgrounds"; }

    // The source is written to a second temporary folder, so writing it never meets the full disk.
    std::string sourcePNG()
    {
        QImage image(32, 32, QImage::Format_RGB32);
        image.fill(Qt::blue);
        const fs::path path = elsewhere / "sky.png";
        EXPECT_TRUE(image.save(QString::fromStdString(path.string()), "PNG"));
        return path.string();
    }

    // Each call fails with the system's own words; the library and the folder stay as they were.
    void expectRefusedKeepingTheLibrary(
        const std::vector<std::pair<std::string, json>>& calls, const std::string& library)
    {
        for (const auto& [tool, arguments] : calls) {
            SCOPED_TRACE(tool);
            const Reply reply = callTool(server, tool, arguments);
            EXPECT_TRUE(reply.isError);
            EXPECT_NE(reply.text.find("No space left on device"), std::string::npos) << reply.text;
        }
        EXPECT_EQ(test::readFile(backgrounds() / "library.json"), library);
        // Only the library and its lock may remain: a temporary file left behind by a failed write
        // would show up here.
        EXPECT_EQ(namesIn(backgrounds()), (std::vector<std::string> { "library.json", "library.json.lock" }));
    }

    test::NoSessionBus noBus;
    test::TempDir disk;
    test::TempDir elsewhere;
    // Members are built in declaration order: disk before the store on its folder, the store
    // before the service, and the service before the server.
    BackgroundStore store { QString::fromStdString((disk.path() / "Backgrounds").string()) };
    AllowedLibrary service { store };
    MCPServer server { service, "test" };
};

TEST_F(AgentOnAFullDisk, AnInjectedFullDiskIsAnErrorWithTheSystemsWords)
{
    // One gradient is stored first, so there is a library to protect.
    ASSERT_FALSE(callTool(server, "create_gradient", gradient("Kept")).isError);
    const std::string library = test::readFile(backgrounds() / "library.json");
    const std::string image = sourcePNG();
    {
        test::FullDisk full(100);
        expectRefusedKeepingTheLibrary(
            { { "create_gradient", gradient("Lost") }, { "import_image", json { { "path", image } } },
                { "rename_background", json { { "id", "Kept" }, { "name", "Renamed" } } } },
            library);
    }
}

// A real, small file system filled to the last byte.
TEST_F(AgentOnAFullDisk, ARealFullFileSystemLosesNothing)
{
    if (::mount("tmpfs", disk.path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k,mode=0700") != 0)
        GTEST_SKIP() << "can't mount a small file system here (" << std::strerror(errno) << "); needs root";
    struct Unmount {
        fs::path at;
        // MNT_DETACH unmounts lazily, so this also works while something still has the file system
        // open.
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount { disk.path() };

    // Six stored gradients take the library past 1000 bytes, which the assertion below checks
    // before the disk is filled.
    for (int i = 0; i < 6; ++i)
        ASSERT_FALSE(callTool(server, "create_gradient", gradient("Kept " + std::to_string(i))).isError);
    const std::string library = test::readFile(backgrounds() / "library.json");
    ASSERT_GT(library.size(), 1000u);

    // Fill what is left.
    {
        const int fd = ::open((disk.path() / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        const std::string block(4096, 'f');
        // Whole 4096-byte blocks go in until one fails, then single bytes take whatever partial
        // space is left, so no free byte remains.
        while (::write(fd, block.data(), block.size()) > 0) { }
        while (::write(fd, block.data(), 1) > 0) { }
        ::close(fd);
    }

    expectRefusedKeepingTheLibrary(
        { { "create_gradient", gradient("Lost") }, { "import_image", json { { "path", sourcePNG() } } } }, library);

    // Room again: everything still there, and the next change works.
    fs::remove(disk.path() / "filler");
    EXPECT_FALSE(callTool(server, "create_gradient", gradient("Later")).isError);
    // Six kept gradients plus Later make seven: nothing was lost or left half added by the refused
    // calls.
    EXPECT_EQ(store.loadFromDisk().backgrounds.size(), 7u);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
