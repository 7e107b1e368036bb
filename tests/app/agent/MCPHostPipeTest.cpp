/*
 * Runs MCPHost::run on the far side of an AgentPipe and speaks raw JSON-RPC lines to it, as an
 * agent would over its standard streams. The tests cover malformed and edge-case lines, silence
 * for notifications, a reply flushed before the next request, the line-length limit, the
 * initialize reply, and the permission gate read from the settings file at each call. They also
 * cover unreadable library or settings files and a HEIC import with its preview. Each test starts
 * and ends with no settings file.
 */
#include "AgentPipe.h"
#include "ZorvApp/agent/MCPHost.h"
#include "ZorvApp/present/BackgroundStore.h"
#include "core/agent/LineReader.h"
#include "core/agent/MCPServer.h"
#include "core/json/Base64.h"
#include "support/HeicSamples.h"
#include "support/TestEnvironment.h"

#include <QImage>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

using nlohmann::json;
namespace fs = std::filesystem;

fs::path settingsFile()
{
    // Built from XDG_CONFIG_HOME at each call, so it follows the environment the tests run in.
    return fs::path(std::getenv("XDG_CONFIG_HOME")) / "Zorv" / "Zorvik.conf";
}

class MCPHostPipe : public ::testing::Test {
protected:
    void SetUp() override { fs::remove(settingsFile()); }
    void TearDown() override { fs::remove(settingsFile()); }

    // AgentPipe can be neither copied nor moved; returning the temporary works because C++17
    // builds it directly in the caller's variable.
    static test::AgentPipe host()
    {
        return test::AgentPipe([](int in, int out) { MCPHost::run(in, out); });
    }
};

// Splits the output into one JSON value per line; every reply must end in a line feed, and a last
// piece without one is reported and dropped.
std::vector<json> parseLines(const std::string& output)
{
    std::vector<json> replies;
    std::size_t start = 0;
    while (start < output.size()) {
        const auto feed = output.find('\n', start);
        EXPECT_NE(feed, std::string::npos) << "reply without a line feed";
        if (feed == std::string::npos)
            break;
        replies.push_back(json::parse(output.substr(start, feed - start)));
        start = feed + 1;
    }
    return replies;
}

TEST_F(MCPHostPipe, AnswersEdgeCaseInputLineByLine)
{
    test::AgentPipe pipe = host();
    pipe.send("\n" // blank
              " \t \n" // spaces and tabs
              "not json\n" // parse error
              "[1,2]\n" // array
              "{\"jsonrpc\":\"2.0\",\"method\":\"notifications/initialized\"}\n" // notification
              "{\"jsonrpc\":\"2.0\",\"id\":\"u\",\"method\":\"nope\"}\r\n" // unknown method, CRLF
              "{\"jsonrpc\":\"2.0\",\"id\":5,\"method\":\"tools/call\",\"params\":{}}\n" // no tool name
              "{\"jsonrpc\":\"2.0\",\"id\":1.5,\"method\":\"ping\"}\r\n"
              "{\"jsonrpc\":\"2.0\",\"id\":[true],\"method\":\"ping\"}\n"
              "{\"jsonrpc\":\"2.0\",\"id\":{\"a\":null},\"method\":\"ping\"}\n"
              "{\"jsonrpc\":\"2.0\",\"id\":false,\"method\":\"ping\"}\n"
              "{\"jsonrpc\":\"2.0\",\"id\":null,\"method\":\"ping\"}"); // last line, no line feed
    // Closing the input lets the host answer the last line, which has no line feed, and return;
    // readRest then collects every reply.
    pipe.closeInput();
    const auto replies = parseLines(pipe.readRest());
    // Nine replies for twelve lines: blank and whitespace-only lines and the notification get
    // none, and the array gets the same parse error as the text that isn't JSON. Each id comes
    // back with its JSON type, whether 1.5, an array, an object, false or null.
    const std::vector<json> expected = {
        json::parse(R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})"),
        json::parse(R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})"),
        json::parse(R"({"jsonrpc":"2.0","id":"u","error":{"code":-32601,"message":"Method not found: nope"}})"),
        json::parse(R"({"jsonrpc":"2.0","id":5,"error":{"code":-32602,"message":"tools/call needs a tool name"}})"),
        json::parse(R"({"jsonrpc":"2.0","id":1.5,"result":{}})"),
        json::parse(R"({"jsonrpc":"2.0","id":[true],"result":{}})"),
        json::parse(R"({"jsonrpc":"2.0","id":{"a":null},"result":{}})"),
        json::parse(R"({"jsonrpc":"2.0","id":false,"result":{}})"),
        json::parse(R"({"jsonrpc":"2.0","id":null,"result":{}})"),
    };
    EXPECT_EQ(replies, expected);
}

TEST_F(MCPHostPipe, InputWithoutRepliesWritesNothingAtAll)
{
    test::AgentPipe pipe = host();
    // Blank lines, a CRLF line, a notification and an object with neither id nor method all go
    // unanswered, as does the last piece, which lacks a line feed.
    pipe.send("\n\r\n  \n{\"method\":\"notifications/initialized\"}\n{\"jsonrpc\":\"2.0\"}");
    pipe.closeInput();
    EXPECT_EQ(pipe.readRest(), "");
}

TEST_F(MCPHostPipe, EachReplyArrivesBeforeTheNextRequestIsSent)
{
    // The reads below block until a reply is written: a host that buffered its output would
    // never answer while the input stays open.
    test::AgentPipe pipe = host();
    for (int i = 0; i < 3; ++i) {
        pipe.send("{\"jsonrpc\":\"2.0\",\"id\":" + std::to_string(i) + ",\"method\":\"ping\"}\n");
        EXPECT_EQ(json::parse(pipe.readLine()).at("id"), i);
    }
    // A request split over two writes must be joined into one line before it is parsed.
    pipe.send("{\"jsonrpc\":\"2.0\",\"id\":\"split\",");
    pipe.send("\"method\":\"ping\"}\n");
    EXPECT_EQ(json::parse(pipe.readLine()).at("id"), "split");
}

TEST_F(MCPHostPipe, AnOverlongRequestLineGetsAnErrorAndTheNextOneIsAnswered)
{
    test::AgentPipe pipe = host();
    // Sent in pieces: the host must never hold the whole line.
    const std::string piece(1 << 20, ' ');
    pipe.send("{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\",\"pad\":\"");
    for (std::size_t sent = 0; sent <= LineReader::kMaxLineBytes; sent += piece.size())
        pipe.send(piece);
    pipe.send("\"}\n{\"jsonrpc\":\"2.0\",\"id\":2,\"method\":\"ping\"}\n");
    const json overlong = json::parse(pipe.readLine());
    // The overlong line is never parsed, so its id is unknown and the error carries null; the host
    // then starts again after the next line feed and answers id 2.
    EXPECT_EQ(overlong.at("id"), nullptr);
    EXPECT_EQ(overlong.at("error").at("code"), -32600);
    EXPECT_EQ(overlong.at("error").at("message"),
        "Request too large: a request line may hold at most " + std::to_string(LineReader::kMaxLineBytes) + " bytes");
    EXPECT_EQ(json::parse(pipe.readLine()).at("id"), 2);
    pipe.closeInput();
    // Nothing else follows: the overlong line got exactly one reply.
    EXPECT_EQ(pipe.readRest(), "");
}

TEST_F(MCPHostPipe, ReportsItsVersionAndTheDefaultProtocol)
{
    test::AgentPipe pipe = host();
    pipe.send(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"1999-01-01"}})"
              "\n");
    const json result = json::parse(pipe.readLine()).at("result");
    // A client asking for a protocol version the server does not know gets the server's default
    // back, not an error.
    EXPECT_EQ(result.at("protocolVersion"), "2025-06-18");
    EXPECT_EQ(result.at("serverInfo").at("version"), MCPHost::version());
}

TEST_F(MCPHostPipe, GateFollowsTheSettingsFileAtEveryCall)
{
    struct Step {
        std::string name;
        std::optional<std::string> settings; // file contents, or no file
        bool refused;
    };
    // Only the exact value true opens the gate; a missing file, a file without the key, false, and
    // a value that isn't a boolean all refuse.
    const std::vector<Step> steps = {
        { "never_written", std::nullopt, true },
        { "other_keys_only", "[General]\ncopyToClipboard=true\n", true },
        { "switched_on", "[General]\nagentsManageBackgrounds=true\n", false },
        { "switched_off", "[General]\nagentsManageBackgrounds=false\n", true },
        { "on_again", "[General]\nagentsManageBackgrounds=true\nplaySound=false\n", false },
        { "garbage_value", "[General]\nagentsManageBackgrounds=maybe\n", true },
    };
    // One host serves every step, so the gate must read the file again at each call, not once at
    // start.
    test::AgentPipe pipe = host();
    int id = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.settings)
            test::writeFile(settingsFile(), *step.settings);
        else
            fs::remove(settingsFile());
        // An unknown tool name tells the two outcomes apart: a closed gate answers
        // kNotAllowedText, an open one the unknown-tool error.
        pipe.send(R"({"jsonrpc":"2.0","id":)" + std::to_string(++id)
            + R"(,"method":"tools/call","params":{"name":"no_such_tool"}})"
              "\n");
        const json result = json::parse(pipe.readLine()).at("result");
        EXPECT_EQ(result.at("isError"), true);
        const std::string text = result.at("content").at(0).at("text");
        if (step.refused)
            EXPECT_EQ(text, MCPServer::kNotAllowedText);
        else
            EXPECT_EQ(text, "Unknown tool: no_such_tool");
    }
}

// A library or settings file that is there but can't be read is said to be so by every tool:
// an agent told "no backgrounds yet" would make them again, one told "turn agents on" would ask
// the user for what is already done.
TEST_F(MCPHostPipe, AnUnreadableLibraryOrSettingsFileIsAnErrorOfEveryTool)
{
    const fs::path library = BackgroundStore::shared().libraryPath().toStdString();
    // Three ways a path can exist yet not be readable as a file: a directory, a named pipe that a
    // reader would wait on, and a file grown to 64 MiB with zeros.
    const std::vector<std::pair<std::string, std::function<void(const fs::path&)>>> blockers = {
        { "folder", [](const fs::path& path) { fs::create_directories(path / "inside"); } },
        { "fifo", [](const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); } },
        { "over_its_size_limit",
            [](const fs::path& path) {
                test::writeFile(path, "{}");
                fs::resize_file(path, 64 * 1024 * 1024);
            } },
    };
    const std::vector<std::string> calls = {
        R"({"name":"list_backgrounds"})",
        R"({"name":"create_gradient","arguments":{"name":"Dusk","type":"linear","colors":["#000","#fff"]}})",
        R"({"name":"rename_background","arguments":{"id":"A","name":"B"}})",
        R"({"name":"render_preview","arguments":{"id":"A"}})",
    };
    for (const auto& [name, block] : blockers) {
        SCOPED_TRACE(name);
        // Each blocker is tried at the library path with the gate open, then at the settings path
        // itself.
        for (const bool blockSettings : { false, true }) {
            SCOPED_TRACE(blockSettings ? "settings file" : "library file");
            const fs::path blocked = blockSettings ? settingsFile() : library;
            // remove_all because an earlier round may have left a directory at either path.
            fs::remove_all(settingsFile());
            fs::remove_all(library);
            fs::create_directories(library.parent_path());
            fs::create_directories(settingsFile().parent_path());
            if (!blockSettings)
                test::writeFile(settingsFile(), "[General]\nagentsManageBackgrounds=true\n");
            block(blocked);
            // A fresh host for each round, so each round starts from the files as just set up.
            test::AgentPipe pipe = host();
            int id = 0;
            for (const std::string& call : calls) {
                SCOPED_TRACE(call);
                pipe.send(R"({"jsonrpc":"2.0","id":)" + std::to_string(++id) + R"(,"method":"tools/call","params":)"
                    + call + "}\n");
                const json result = json::parse(pipe.readLine()).at("result");
                EXPECT_EQ(result.at("isError"), true);
                const std::string text = result.at("content").at(0).at("text");
                // Every tool, even one that only reads, must name the blocked path and say it
                // can't read it.
                EXPECT_NE(text.find(blocked.string()), std::string::npos) << text;
                EXPECT_NE(text.find("can't read"), std::string::npos) << text;
            }
            pipe.closeInput();
            pipe.readRest();
            // What was there is left as it was, nothing set aside or written over it.
            EXPECT_FALSE(fs::is_regular_file(blocked) && fs::file_size(blocked) < 1024);
            EXPECT_EQ(fs::exists(library) && fs::is_regular_file(library) && fs::file_size(library) < 1024, false);
            fs::remove_all(blocked);
        }
    }
}

TEST_F(MCPHostPipe, ImportsHeicPhotosAndPreviewsThem)
{
    // The gate is opened for this test only; TearDown removes the file.
    test::writeFile(settingsFile(), "[General]\nagentsManageBackgrounds=true\n");
    test::TempDir pictures;
    QImage photo(80, 60, QImage::Format_RGB32);
    photo.fill(QColor(20, 190, 40));
    const QByteArray heic = test::heicOf(photo);
    ASSERT_FALSE(heic.isEmpty());
    // The upper-case extension checks that an image is recognised whatever its case.
    const fs::path source = pictures / "Sunset.HEIC";
    test::writeFile(source, heic.toStdString());

    test::AgentPipe pipe = host();
    json request = { { "jsonrpc", "2.0" }, { "id", 1 }, { "method", "tools/call" } };
    request["params"] = { { "name", "import_image" },
        { "arguments", { { "path", source.string() }, { "width", 64 }, { "height", 64 } } } };
    pipe.send(request.dump() + "\n");
    const json result = json::parse(pipe.readLine()).at("result");
    ASSERT_EQ(result.at("isError"), false) << result.dump();
    const std::string text = result.at("content").at(0).at("text");
    // rfind from position 0 tests a prefix: the name is the file's stem in curly quotes, without
    // the extension.
    EXPECT_EQ(text.rfind("Imported \u201CSunset\u201D (id ", 0), 0u) << text;

    // The preview is drawn from the photo, not the fallback for what can't be read.
    ASSERT_EQ(result.at("content").size(), 2u);
    const auto png = zorv::json::base64Decode(result.at("content").at(1).at("data").get<std::string>());
    ASSERT_TRUE(png);
    const QImage preview = QImage::fromData(QByteArray::fromStdString(*png), "PNG");
    ASSERT_EQ(preview.size(), QSize(64, 64));
    // Points near two corners and at the centre must be close to the photo's colour (20, 190, 40),
    // with room for encoding loss.
    for (const QPoint at : { QPoint(2, 2), QPoint(32, 32), QPoint(61, 61) }) {
        const QRgb pixel = preview.pixel(at);
        EXPECT_TRUE(qGreen(pixel) > 150 && qRed(pixel) < 60 && qBlue(pixel) < 80) << std::hex << pixel;
    }

    bool stored = false;
    // The stored copy is found by its lower-case .heic ending, though the source was .HEIC, and is
    // compared byte for byte with the source.
    for (const CustomBackground& background : BackgroundStore::shared().loadFromDisk().backgrounds)
        if (const std::string* file = background.content.imageFile(); file && file->ends_with(".heic"))
            stored = test::readFile(fs::path(BackgroundStore::shared().folder().toStdString()) / *file)
                == heic.toStdString();
    EXPECT_TRUE(stored) << "the photo is copied unchanged";
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
