#pragma once

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace zorv::test {

// Runs a command and returns what it printed; empty when it could not run.
inline std::string commandOutput(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

inline std::string shellQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// What ffprobe reads from a media file: "streams" (with counted frames) and "format"; an empty
// object when it can't read the file.
inline nlohmann::json probeMedia(const std::filesystem::path& file)
{
    const std::string out = commandOutput("ffprobe -v error -print_format json -show_streams -show_format "
                                          "-count_frames "
        + shellQuoted(file.string()) + " 2>/dev/null");
    return nlohmann::json::parse(out, nullptr, false).is_discarded() ? nlohmann::json::object()
                                                                     : nlohmann::json::parse(out);
}

// Writes a 4 s, 640 × 480 video with sound as the recorder spools one: fragments of half a
// second, each whole on disk once cut, so that a crash leaves all but the last.
inline void writeFragmentedVideo(const std::filesystem::path& file)
{
    commandOutput("ffmpeg -v error -y -f lavfi -i testsrc=size=640x480:rate=30 -f lavfi -i "
                  "sine=frequency=440:sample_rate=48000 -t 4 -pix_fmt yuv420p -c:v libx264 -preset ultrafast "
                  "-tune zerolatency -c:a aac -movflags frag_keyframe+empty_moov+delay_moov+default_base_moof "
                  "-frag_duration 500000 "
        + shellQuoted(file.string()) + " </dev/null");
}

// What decoding `file` to its end reports: nothing for a clean file.
inline std::string decodeErrors(const std::filesystem::path& file)
{
    return commandOutput("ffmpeg -v error -i " + shellQuoted(file.string()) + " -f null - 2>&1 </dev/null");
}

// Where in `file` its first video packet ends, in bytes; -1 when it has none.
inline long long firstVideoPacketEnd(const std::filesystem::path& file)
{
    const std::string out
        = commandOutput("ffprobe -v error -select_streams v:0 -show_entries packet=pos,size -of csv=p=0 "
            + shellQuoted(file.string()) + " 2>/dev/null");
    long long first = -1;
    std::size_t at = 0;
    while (at < out.size()) {
        long long pos = 0;
        long long size = 0;
        if (std::sscanf(out.c_str() + at, "%lld,%lld", &pos, &size) == 2 && (first < 0 || pos + size < first))
            first = pos + size;
        const std::size_t end = out.find('\n', at);
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return first;
}

// The first stream of a kind ("video", "audio") in a probe, or null.
inline nlohmann::json streamOf(const nlohmann::json& probe, const std::string& kind, int nth = 0)
{
    for (const auto& stream : probe.value("streams", nlohmann::json::array()))
        if (stream.value("codec_type", "") == kind && nth-- == 0)
            return stream;
    return nullptr;
}

// The presentation times of the decoded video frames, in seconds, in display order.
inline std::vector<double> videoFrameTimes(const std::filesystem::path& file)
{
    const std::string out
        = commandOutput("ffprobe -v error -select_streams v:0 -show_entries frame=best_effort_timestamp_time "
                        "-of csv=p=0 "
            + shellQuoted(file.string()) + " 2>/dev/null");
    std::vector<double> times;
    std::size_t at = 0;
    while (at < out.size()) {
        const std::size_t end = out.find('\n', at);
        const std::string line = out.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!line.empty() && line != "N/A")
            times.push_back(std::stod(line));
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return times;
}

// A decimal text field of a probe as a number ("1.500000" → 1.5); -1 when absent.
inline double probeNumber(const nlohmann::json& object, const std::string& key)
{
    if (!object.is_object() || !object.contains(key))
        return -1;
    const auto& value = object[key];
    if (value.is_number())
        return value.get<double>();
    return value.is_string() ? std::stod(value.get<std::string>()) : -1;
}

} // namespace zorv::test
