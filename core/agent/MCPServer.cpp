/*
 * Answers one JSON-RPC line at a time. handle bounds and parses the line, picks the id to echo,
 * and dispatches initialize, ping, tools/list and tools/call. tools/call goes through callTool,
 * which checks the permission, runs the tool and turns its result or exception into MCP content.
 * Replies are built as ordered JSON, so members come out in the order they are set, then written
 * out. A decimal or oversized numeric id travels through building as a marker string, and after
 * writing the marker is swapped for the id's own text, found by a separate SAX pass over the line.
 */
#include "core/agent/MCPServer.h"

#include "core/agent/GradientDescriptions.h"
#include "core/agent/ToolError.h"
#include "core/json/Base64.h"
#include "core/json/JsonWriter.h"

#include <array>
#include <string_view>

namespace zorv {

const char* const MCPServer::kInstructions
    = "Zorvik is a Linux screenshot and recording app. These tools manage its custom backgrounds: the gradients and "
      "images people put behind screenshots (Present mode) and recordings. Colors are hex strings like \"#FF6B6B\". "
      "Positions and points are fractions from 0 to 1, measured from the top left. Angles are degrees, 0 = left to "
      "right, 90 = top to bottom. create_gradient and update_gradient return a preview image: look at it and refine. "
      "Use render_preview to try ideas without saving. list_builtin_gradients shows Zorvik's own gradients as starting "
      "points. For soft, organic looks use a mesh gradient (size 2 = 3\u00D73 points, size 3 = 4\u00D74 points) with "
      "nearby colors.";

const char* const MCPServer::kNotAllowedText
    = "Zorvik isn't letting agents change backgrounds. Turn on Preferences \u25B8 Agents \u25B8 Allow agents to manage "
      "backgrounds, then try again.";

namespace {

using json::Json;
using json::OrderedJson;

// The protocol versions echoed back when an agent asks for one of them; any other request gets
// kDefaultProtocolVersion.
constexpr std::array<std::string_view, 3> kSupportedVersions = { "2025-06-18", "2025-03-26", "2024-11-05" };

bool isBlank(std::string_view line)
{
    // Only spaces and tabs count as blank; an empty line also finds nothing and so gets no reply.
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

OrderedJson toOrdered(const Json& value)
{
    return OrderedJson(value);
}

// The codes its callers pass are the JSON-RPC standard ones: -32700 parse error, -32600 invalid
// request, -32601 method not found, -32602 invalid params, -32603 internal error.
OrderedJson errorReply(const OrderedJson& id, int code, std::string message)
{
    OrderedJson reply = OrderedJson::object();
    reply["jsonrpc"] = "2.0";
    reply["id"] = id;
    OrderedJson error = OrderedJson::object();
    error["code"] = code;
    error["message"] = std::move(message);
    reply["error"] = std::move(error);
    return reply;
}

OrderedJson successReply(const OrderedJson& id, OrderedJson result)
{
    OrderedJson reply = OrderedJson::object();
    reply["jsonrpc"] = "2.0";
    reply["id"] = id;
    reply["result"] = std::move(result);
    return reply;
}

// Gives nothing when json::tryWrite can't write the reply; handle then returns no reply line.
std::optional<std::string> serialised(const OrderedJson& reply)
{
    return json::tryWrite(reply);
}

// The text of the request's top-level "id" when it is a number that reading would change
// (beyond 64 bits, "1E2", "-0", "1.50"): nlohmann keeps the lexeme only of numbers it reads as
// floating point. The last "id" counts, as in the parsed object.
class RawIdReader : public nlohmann::json_sax<Json> {
public:
    std::optional<std::string> raw;

    bool null() override { return take(std::nullopt); }
    bool boolean(bool) override { return take(std::nullopt); }
    bool number_integer(number_integer_t) override { return take(std::nullopt); }
    bool number_unsigned(number_unsigned_t) override { return take(std::nullopt); }
    // Only floating-point numbers come with their lexeme, so this is the one event that records
    // text; any other value given for the id clears raw.
    bool number_float(number_float_t, const string_t& text) override { return take(text); }
    bool string(string_t&) override { return take(std::nullopt); }
    bool binary(binary_t&) override { return take(std::nullopt); }
    bool start_object(std::size_t) override { return open(); }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(); }
    bool end_array() override { return close(); }
    bool key(string_t& name) override
    {
        // Only a key directly inside the top-level object counts; an "id" inside params sits at
        // depth 2 and is ignored.
        idNext_ = depth_ == 1 && name == "id";
        return true;
    }
    // Returning false stops the pass; sax_parse then reports failure and rawNumericId gives
    // nothing.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    bool take(std::optional<std::string> text)
    {
        if (idNext_)
            raw = std::move(text);
        idNext_ = false;
        return true;
    }
    bool open()
    {
        // An object or array that is the id's value consumes the pending flag here, so it can't
        // carry over to the first value inside it.
        take(std::nullopt);
        // The outer start_object raises depth from 0 to 1, so the top-level members are read at
        // depth 1.
        ++depth_;
        return true;
    }
    bool close()
    {
        --depth_;
        return true;
    }

    int depth_ = 0;
    bool idNext_ = false;
};

std::optional<std::string> rawNumericId(std::string_view line)
{
    RawIdReader reader;
    // A second pass over the same line; handle only asks for it when the parsed id is a float, so
    // integer and string ids never pay for it.
    if (!Json::sax_parse(line.begin(), line.end(), &reader))
        return std::nullopt;
    return reader.raw;
}

// Stands for the id in a reply until its text is put in place. The writer escapes its NULs, so
// no request's text can come out the same, and the id is written before anything of the request.
const std::string kRawIdMark("\0zorv-raw-id\0", 13);

std::optional<std::string> withRawId(std::optional<std::string> reply, const std::optional<std::string>& rawId)
{
    if (!reply || !rawId)
        return reply;
    // The mark is written by the same writer, so its escaped, quoted form matches the text in the
    // reply exactly.
    const std::optional<std::string> mark = json::tryWrite(OrderedJson(kRawIdMark));
    if (!mark)
        return reply;
    // The quoted mark is replaced by the bare text, so an id sent as 1E2 comes back as 1E2 rather
    // than 100.0 or a string.
    if (const auto at = reply->find(*mark); at != std::string::npos)
        reply->replace(at, mark->size(), *rawId);
    return reply;
}

} // namespace

MCPServer::MCPServer(BackgroundService& service, std::string version)
    : service_(service)
    , version_(std::move(version))
{
}

std::optional<std::string> MCPServer::handle(std::string_view line)
{
    // Blank lines get no reply at all, not even a parse error.
    if (isBlank(line))
        return std::nullopt;

    // Bounded before parsing: a line of a million tiny objects would take far more memory built
    // (and again to take apart) than its bytes.
    const json::Shape shape = json::shapeOf(line, kMaxNestingDepth, kMaxValues);
    // The id isn't read yet, so this refusal carries a null id.
    if (shape.values > kMaxValues)
        return serialised(errorReply(nullptr, -32600,
            "Request too large: a request may hold at most " + std::to_string(kMaxValues) + " values"));
    std::optional<Json> parsed;
    // A line nested too deeply is never parsed and so falls into the parse error below.
    if (shape.depth <= kMaxNestingDepth)
        parsed = json::parse(line);
    // Valid JSON that isn't an object, such as an array or a bare number, is also answered with
    // -32700 and a null id.
    if (!parsed || !parsed->is_object())
        return serialised(errorReply(nullptr, -32700, "Parse error"));
    const Json& request = *parsed;

    const auto idMember = request.find("id");
    const bool hasID = idMember != request.end();
    // A number is echoed as the agent wrote it, not as it reads back: the agent matches replies
    // to requests by the id's text.
    const std::optional<std::string> rawId
        = hasID && idMember->is_number_float() ? rawNumericId(line) : std::optional<std::string>();
    // With a raw id the mark stands in for it; a missing id becomes null in the error replies
    // below.
    const OrderedJson id = rawId ? OrderedJson(kRawIdMark) : hasID ? toOrdered(*idMember) : OrderedJson(nullptr);
    // Every reply from here on goes through this, so the raw id is put in after writing.
    const auto reply = [&rawId](const OrderedJson& built) { return withRawId(serialised(built), rawId); };

    const auto methodMember = request.find("method");
    if (methodMember == request.end() || !methodMember->is_string()) {
        // Without an id even a malformed request is taken as a notification and gets no reply.
        if (!hasID)
            return std::nullopt;
        return reply(errorReply(id, -32600, "Invalid request"));
    }
    const std::string& method = methodMember->get_ref<const std::string&>();

    static const Json emptyObject = Json::object();
    const auto paramsMember = request.find("params");
    // params that are missing or not an object act as an empty object, so the lookups below never
    // meet another type.
    const Json& params = paramsMember != request.end() && paramsMember->is_object() ? *paramsMember : emptyObject;

    // A message without an id is a notification, whatever its method.
    if (!hasID)
        return std::nullopt;

    if (method == "initialize")
        return reply(successReply(id, initializeResult(params)));
    if (method == "ping")
        return reply(successReply(id, OrderedJson::object()));
    if (method == "tools/list") {
        OrderedJson result = OrderedJson::object();
        result["tools"] = tools();
        return reply(successReply(id, std::move(result)));
    }
    if (method == "tools/call") {
        const auto name = params.find("name");
        // A bad tool name is a protocol error; a failing tool instead comes back as a successful
        // reply with isError set.
        if (name == params.end() || !name->is_string())
            return reply(errorReply(id, -32602, "tools/call needs a tool name"));
        const auto arguments = params.find("arguments");
        // Arguments that are missing or not an object reach the tool as an empty object, so its
        // required fields are reported as missing.
        const Json& args = arguments != params.end() && arguments->is_object() ? *arguments : emptyObject;
        return reply(successReply(id, callTool(name->get<std::string>(), args)));
    }
    // The method name is echoed in the message, e.g. "Method not found: resources/list".
    return reply(errorReply(id, -32601, "Method not found: " + method));
}

std::string MCPServer::overlongReply(std::size_t limit)
{
    return json::write(errorReply(
        nullptr, -32600, "Request too large: a request line may hold at most " + std::to_string(limit) + " bytes"));
}

std::string MCPServer::outOfMemoryReply()
{
    return json::write(errorReply(nullptr, -32603, "Internal error: out of memory while answering the request"));
}

OrderedJson MCPServer::initializeResult(const Json& params) const
{
    // A missing or unsupported protocolVersion falls back to the default rather than failing; e.g.
    // asking for "1.0" gets kDefaultProtocolVersion.
    std::string version = kDefaultProtocolVersion;
    if (const auto asked = params.find("protocolVersion"); asked != params.end() && asked->is_string()) {
        for (const std::string_view supported : kSupportedVersions) {
            if (asked->get_ref<const std::string&>() == supported)
                version = supported;
        }
    }
    OrderedJson result = OrderedJson::object();
    result["protocolVersion"] = version;
    OrderedJson capabilities = OrderedJson::object();
    capabilities["tools"] = OrderedJson::object();
    result["capabilities"] = std::move(capabilities);
    OrderedJson serverInfo = OrderedJson::object();
    serverInfo["name"] = "zorvik";
    serverInfo["title"] = "Zorvik backgrounds";
    // version_ comes from the constructor and is separate from the protocol version above.
    serverInfo["version"] = version_;
    result["serverInfo"] = std::move(serverInfo);
    result["instructions"] = kInstructions;
    return result;
}

OrderedJson MCPServer::callTool(const std::string& name, const Json& arguments)
{
    ToolResult outcome;
    try {
        // The permission is checked on every call, before any tool runs, so a refused agent
        // changes nothing.
        if (service_.agentsAllowed())
            outcome = run(name, arguments);
        else
            outcome = { kNotAllowedText, std::nullopt, true };
    } catch (const GradientSpec::Invalid& invalid) {
        // Every failure becomes a tool result with isError true and the exception's text as its
        // only content, so the agent reads the message and not a JSON-RPC error.
        outcome = { invalid.description, std::nullopt, true };
    } catch (const ToolError& error) {
        outcome = { error.message, std::nullopt, true };
    } catch (const std::exception& error) {
        outcome = { error.what(), std::nullopt, true };
    }

    // The text item always comes first; a PNG, when there is one, follows as a base64 image item.
    OrderedJson content = OrderedJson::array();
    OrderedJson text = OrderedJson::object();
    text["type"] = "text";
    text["text"] = outcome.text;
    content.push_back(std::move(text));
    if (outcome.png) {
        OrderedJson image = OrderedJson::object();
        image["type"] = "image";
        image["data"] = json::base64Encode(*outcome.png);
        image["mimeType"] = "image/png";
        content.push_back(std::move(image));
    }
    OrderedJson result = OrderedJson::object();
    result["content"] = std::move(content);
    result["isError"] = outcome.isError;
    return result;
}

} // namespace zorv
