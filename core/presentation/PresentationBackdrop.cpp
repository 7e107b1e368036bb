// Resolving a backdrop against the user's library: what to draw and what to call it.

#include "core/background/AbstractBackground.h"
#include "core/background/BackgroundFill.h"
#include "core/background/BackgroundLibrary.h"
#include "core/background/BuiltInGradients.h"
#include "core/presentation/Presentation.h"

namespace zorv {

namespace {

// A custom backdrop whose entry is gone draws and is named as the first built-in gradient
// until the user picks another; its id is kept.
const NamedGradient& missingCustomFallback()
{
    // Shared by fill and name, so a missing custom backdrop is drawn and named as the same
    // gradient.
    return BuiltInGradients::at(0);
}

} // namespace

BackgroundFill Presentation::Backdrop::fill(const BackgroundLibrary& library) const
{
    // Holds the library by reference; only the Custom case consults it.
    struct Resolver {
        const BackgroundLibrary& library;

        BackgroundFill operator()(const Gradient& c) const
        {
            return BackgroundFill::gradient(BuiltInGradients::at(c.index).fill);
        }
        BackgroundFill operator()(const Solid& c) const { return BackgroundFill::solid(c.color); }
        BackgroundFill operator()(const Transparent&) const { return BackgroundFill::clear(); }
        BackgroundFill operator()(const Custom& c) const
        {
            // An id with no entry gets the fallback gradient. The id itself is not changed, so the
            // backdrop resolves normally again if the entry returns.
            const auto entry = library.background(c.id);
            if (!entry)
                return BackgroundFill::gradient(missingCustomFallback().fill);
            // An image file takes precedence. Any other content is taken to hold a gradient fill,
            // which is dereferenced without a check.
            if (const std::string* file = entry->content.imageFile())
                return BackgroundFill::image(BackgroundImage::file(*file));
            return BackgroundFill::gradient(*entry->content.gradientFill());
        }
        BackgroundFill operator()(const Abstract& c) const
        {
            // The stored index is limited here before it selects an abstract image; the stored
            // value stays unchanged.
            return BackgroundFill::image(BackgroundImage::abstract(AbstractBackground::limitedIndex(c.index)));
        }
        BackgroundFill operator()(const Wallpaper&) const
        {
            return BackgroundFill::image(BackgroundImage::wallpaper());
        }
        // Shader parameters are clamped only for drawing; the stored backdrop keeps its own
        // values.
        BackgroundFill operator()(const Shader& c) const { return BackgroundFill::shader(c.background.clamped()); }
    };
    return std::visit(Resolver { library }, value);
}

bool Presentation::Backdrop::isImage(const BackgroundLibrary& library) const
{
    // Abstract and wallpaper backdrops always draw an image.
    if (std::holds_alternative<Abstract>(value) || std::holds_alternative<Wallpaper>(value))
        return true;
    if (const auto* custom = std::get_if<Custom>(&value)) {
        const auto entry = library.background(custom->id);
        // A missing entry counts as not an image, which agrees with fill drawing the fallback
        // gradient in that case.
        return entry && entry->content.imageFile();
    }
    return false;
}

std::string Presentation::Backdrop::name(const BackgroundLibrary& library) const
{
    struct Namer {
        const BackgroundLibrary& library;

        std::string operator()(const Gradient& c) const { return BuiltInGradients::at(c.index).name; }
        std::string operator()(const Solid&) const { return "Solid"; }
        std::string operator()(const Transparent&) const { return "Transparent"; }
        std::string operator()(const Custom& c) const
        {
            const auto entry = library.background(c.id);
            return entry ? entry->name : missingCustomFallback().name;
        }
        std::string operator()(const Abstract& c) const { return AbstractBackground::at(c.index).name; }
        std::string operator()(const Wallpaper&) const { return "Desktop wallpaper"; }
        // A shader is named by the label of its kind, not by its colours.
        std::string operator()(const Shader& c) const { return std::string(label(c.background.kind)); }
    };
    return std::visit(Namer { library }, value);
}

} // namespace zorv
