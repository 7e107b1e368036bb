#pragma once

#include "core/util/CommandRunner.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorv {

// Where the desktop picture is: each common Linux desktop keeps it its own way. GNOME and its
// relatives in gsettings (org.gnome.desktop.background, the dark picture when the colour scheme
// prefers dark), KDE Plasma in its desktop applet configuration, Xfce in xfconf (asked through
// xfconf-query, else its channel file), light window managers through ~/.fehbg. Configuration
// files are only read, never run; what they name is only used when it is a regular file of a
// sane size.
struct DesktopPicture {
    enum class Source { gnome, kde, xfce, feh };

    struct Environment {
        std::string home; // $HOME
        std::string configHome; // $XDG_CONFIG_HOME, else home + "/.config"
        std::string currentDesktop; // $XDG_CURRENT_DESKTOP, "" when unset
    };

    // The running desktop's own source first (then ~/.fehbg); for a desktop we don't know, every
    // source, beginning with the one a window manager without a desktop would use.
    static std::vector<Source> sourcesFor(std::string_view currentDesktop);

    // The picture's file, or nothing when no source names a usable one.
    static std::optional<std::string> locate(const Environment& environment, CommandRunner& runner);
    static std::optional<std::string> lookup(Source source, const Environment& environment, CommandRunner& runner);

    // gsettings answers: the string of its GVariant text ('…' or "…" with escapes).
    static std::optional<std::string> gvariantString(std::string_view text);
    // picture-uri-dark when color-scheme is 'prefer-dark' and it names something, else picture-uri.
    static std::optional<std::string> gnomeChoice(const std::optional<std::string>& colorScheme,
        const std::optional<std::string>& pictureUri, const std::optional<std::string>& pictureUriDark);
    // The first picture of a timed slideshow file, which picture-uri may name instead of a picture
    // (the largest where the file comes in several sizes).
    static std::optional<std::string> gnomeSlideshowImage(std::string_view xml);
    // The Image= of the desktop containment on the first screen.
    static std::optional<std::string> kdeImage(std::string_view appletsrc);
    // The xfconf property to read among those listed: the first screen, monitor and workspace's
    // last-image, else any last-image, else an older image-path.
    static std::optional<std::string> xfceProperty(const std::vector<std::string>& properties);
    // The chosen property's value in the channel file's XML.
    static std::optional<std::string> xfceImage(std::string_view channelXml);
    // The first picture of the feh command line in ~/.fehbg, read as shell words, never run.
    static std::optional<std::string> fehImage(std::string_view fehbg);

    // A file: URI (local host) or an absolute path to a path; nothing for anything else.
    static std::optional<std::string> pathFromUri(std::string_view uri);
    // The path when it is a regular file of a sane size; for a picture package folder (Plasma
    // keeps them as contents/images/<width>x<height>.<ext>) its largest image.
    static std::optional<std::string> usable(const std::string& path);

    static constexpr long long kMaxPictureBytes = 256ll * 1024 * 1024;
    static constexpr long long kMaxConfigBytes = 4ll * 1024 * 1024;
};

} // namespace zorv
