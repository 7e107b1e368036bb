/*
 * Checks BackdropPicker, the widget that chooses a presentation backdrop from gradient, shader,
 * image and color tabs. The same widget sets image options and a texture, and renames, edits,
 * deletes and imports custom backgrounds in the shared BackgroundStore. Each test builds a picker
 * with makePicker, whose onChange appends every report to `sent`. The test then drives the picker
 * as a user would and checks the reports, the highlighted tile and the library file on disk. The
 * fixture empties the store's folder and stubs the desktop-picture lookup before each test.
 * Afterwards it waits for the thumbnail pool and drains events, so a worker's late answer cannot
 * reach the next test.
 */
#include "ZorvApp/present/BackdropPicker.h"
#include "ZorvApp/base/WorkerPools.h"
#include "ZorvApp/kit/SegmentedControl.h"
#include "ZorvApp/present/BackgroundPreviewCard.h"
#include "ZorvApp/present/BackgroundStore.h"
#include "ZorvApp/present/ColorWell.h"
#include "ZorvApp/present/PreviewTile.h"
#include "core/background/AbstractBackground.h"
#include "core/background/BuiltInGradients.h"
#include "support/TestEnvironment.h"
#include "support/app/ShownDialog.h"
#include "support/app/ToastWatch.h"
#include "support/qt/PrivateSessionBus.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QSignalSpy>
#include <QSlider>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <QUrl>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

namespace fs = std::filesystem;
using Backdrop = Presentation::Backdrop;

// One onChange report, holding the backdrop, image options and texture exactly as the picker sent
// them.
struct Sent {
    Backdrop backdrop;
    BackgroundImageOptions options;
    BackgroundTexture texture;
};

// Builds a two-stop gradient running from `from` to opaque blue. Passing another `from` gives the
// same id and name a different look, which the library-change tests use.
CustomBackground gradientBackground(std::string id, std::string name, RGBA from = { 1, 0, 0, 1 })
{
    GradientFill fill;
    fill.stops = { { from, 0 }, { RGBA { 0, 0, 1, 1 }, 1 } };
    return { std::move(id), std::move(name), CustomBackground::Content::gradient(fill) };
}

class BackdropPickerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The desktop reports no picture, so no test depends on the machine's wallpaper unless it
        // sets its own ask.
        store().desktop().ask = [] { return std::optional<QString>(); };
        // Deletes the store folder and then reloads, so the shared library starts empty in every
        // test.
        fs::remove_all(folder());
        store().loadFromDisk();
    }
    void TearDown() override
    {
        // Tests set this to lambdas that capture their locals by reference. Clearing it keeps a
        // late call from reaching those locals.
        gradientEditor = nullptr;
        // A picker asks the desktop on a worker; its answer belongs to this test.
        WorkerPools::current().thumbnails().waitForDone();
        // The worker's result is delivered through the event loop, so draining after waitForDone
        // lands it inside this test.
        flush();
        // The error_code overload keeps remove_all from throwing in teardown, for example when a
        // test left library.json as a directory.
        std::error_code ignored;
        fs::remove_all(folder(), ignored);
        // Reloads so the shared store matches the now-empty folder.
        store().loadFromDisk();
    }

    static BackgroundStore& store() { return BackgroundStore::shared(); }
    static fs::path folder() { return store().folder().toStdString(); }
    static void flush()
    {
        // Three passes, so events posted while earlier ones are being handled are also delivered.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    // Saves the library as another window would, and lets its notice arrive.
    static void saveLibrary(const BackgroundLibrary& library)
    {
        // The store's change notice arrives through the event loop, hence the flush before the
        // picker is checked.
        store().save(library);
        flush();
    }
    // What the pickers made by makePicker open gradients with.
    BackdropPicker::GradientEditor gradientEditor;

    std::unique_ptr<BackdropPicker> makePicker(Backdrop backdrop = Backdrop::gradient(0),
        BackgroundImageOptions options = {}, BackgroundTexture texture = BackgroundTexture::none,
        bool allowsTransparent = true, bool showsMotion = false)
    {
        // 268 is the width the preview card is given, as the card tests assert.
        auto picker = std::make_unique<BackdropPicker>(
            backdrop, options, texture, 268, allowsTransparent, showsMotion, gradientEditor);
        // Every report is kept in order. Tests clear `sent` between cases to count the reports of
        // one action.
        picker->onChange = [this](const Backdrop& b, const BackgroundImageOptions& o, const BackgroundTexture& t) {
            sent.push_back({ b, o, t });
        };
        return picker;
    }
    // Writes a solid PNG of the given size into the temp folder and returns its path. Once
    // imported, the file's base name ("photo" for photo.png) becomes the tile's name.
    QString imageFile(const std::string& name, QSize size = { 40, 20 })
    {
        const fs::path path = files.path() / name;
        QImage image(size, QImage::Format_ARGB32);
        image.fill(Qt::darkCyan);
        EXPECT_TRUE(image.save(QString::fromStdString(path.string()), "PNG"));
        return QString::fromStdString(path.string());
    }
    // The first tile of that name, in one pane when given (a gradient and a shader share "Aurora").
    static PreviewTile* tileNamed(
        const BackdropPicker& picker, const QString& name, std::optional<BackdropPicker::Category> in = std::nullopt)
    {
        // Tiles are matched by tooltip, in the picker's tile order, so the first match wins when
        // no pane is given.
        for (const auto& entry : picker.tiles())
            if (entry.tile->toolTip() == name && (!in || picker.pane(*in)->isAncestorOf(entry.tile)))
                return entry.tile;
        return nullptr;
    }
    static std::vector<QString> customNames(const BackdropPicker& picker)
    {
        // Names of the custom tiles only, in tile order. The tests use it to check the library's
        // order, imports and reloads.
        std::vector<QString> names;
        for (const auto& entry : picker.tiles())
            if (std::holds_alternative<Backdrop::Custom>(entry.backdrop.value))
                names.push_back(entry.tile->toolTip());
        return names;
    }
    // Opens the tile's tab and clicks the tile, as the user does.
    static void click(BackdropPicker& picker, PreviewTile* tile)
    {
        ASSERT_NE(tile, nullptr);
        // The tab segment's index is the category's value, so the tile's tab is opened first, as a
        // user must.
        for (auto category : BackdropPicker::allCategories)
            if (picker.pane(category)->isAncestorOf(tile))
                picker.tabs()->segment(static_cast<int>(category))->click();
        ASSERT_TRUE(tile->isVisibleTo(&picker)) << "the user can only click what is shown";
        // Press and release at (15, 15), inside the tile, make a full click.
        QTest::mousePress(tile, Qt::LeftButton, {}, QPoint(15, 15));
        QTest::mouseRelease(tile, Qt::LeftButton, {}, QPoint(15, 15));
    }

    test::TempDir files;
    std::vector<Sent> sent;
    // The library's failures reach the user as error toasts.
    test::ToastWatch toasts;
};

TEST_F(BackdropPickerTest, ChoosingEachKindOfTileReportsItsBackdrop)
{
    // One custom gradient and one imported image, so that every kind of tile exists.
    saveLibrary({ { gradientBackground("G1", "Mine") } });
    const auto image = store().importImage(imageFile("photo.png"));
    ASSERT_TRUE(image);
    flush();
    auto picker = makePicker();
    picker->show();
    // Backdrop::abstract stores an index into AbstractBackground::all(), so Fog's position is
    // looked up rather than assumed.
    const auto fog = std::find_if(AbstractBackground::all().begin(), AbstractBackground::all().end(),
        [](const AbstractBackground& a) { return a.name == "Fog"; });
    ASSERT_NE(fog, AbstractBackground::all().end());
    const int fogIndex = static_cast<int>(fog - AbstractBackground::all().begin());
    const int irisIndex = BuiltInGradients::indexNamed("Iris").value_or(-1);
    ASSERT_GE(irisIndex, 0);

    struct Case {
        std::string name;
        QString tile;
        Backdrop expected;
        BackdropPicker::Category tab;
    };
    // Each case names a tile, the backdrop its click must send, and the tab it lives in. The tab
    // matters because names can repeat across panes. The shader case expects the kind's default
    // colours and the tile's fixed settings.
    const std::vector<Case> cases = {
        { "built_in_gradient", QStringLiteral("Iris"), Backdrop::gradient(irisIndex),
            BackdropPicker::Category::gradient },
        { "custom_gradient", QStringLiteral("Mine"), Backdrop::custom("G1"), BackdropPicker::Category::gradient },
        { "shader_with_tile_defaults", QStringLiteral("Aurora"),
            Backdrop::shader(ShaderBackground(
                ShaderBackground::Kind::aurora, defaultColors(ShaderBackground::Kind::aurora), 0.3, 0.35, 0, 0.3)),
            BackdropPicker::Category::shader },
        { "abstract_picture", QStringLiteral("Fog"), Backdrop::abstract(fogIndex), BackdropPicker::Category::image },
        { "desktop_picture", QStringLiteral("Desktop wallpaper"), Backdrop::wallpaper(),
            BackdropPicker::Category::image },
        { "custom_image", QStringLiteral("photo"), Backdrop::custom(image->id), BackdropPicker::Category::image },
        { "swatch", QStringLiteral("#1C1C1E"), Backdrop::solid(RGBA::fromHex(0x1C1C1E)),
            BackdropPicker::Category::color },
        { "transparent", QStringLiteral("Transparent"), Backdrop::transparent(), BackdropPicker::Category::color },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case, so exactly one report is expected from each click.
        sent.clear();
        PreviewTile* tile = tileNamed(*picker, c.tile, c.tab);
        click(*picker, tile);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent.back().backdrop, c.expected);
        EXPECT_EQ(picker->selected(), c.expected);
        EXPECT_EQ(picker->shownTab(), c.tab);
        EXPECT_TRUE(tile->isSelected());
        // Exactly one tile is highlighted across all panes, so choosing a tile clears the previous
        // highlight even in another tab.
        int highlighted = 0;
        for (const auto& entry : picker->tiles())
            highlighted += entry.tile->isSelected() ? 1 : 0;
        EXPECT_EQ(highlighted, 1);
    }
    // The swatch was the last colour tile clicked, so the well shows #1C1C1E.
    EXPECT_EQ(picker->solidWell()->color(), QColor(0x1C, 0x1C, 0x1E)) << "a swatch also sets the colour well";
}

TEST_F(BackdropPickerTest, PanesHoldTheirTilesInOrderWithTheAddTilesLast)
{
    // allowsTransparent is false, so the Transparent tile must be absent.
    auto picker = makePicker(Backdrop::gradient(0), {}, BackgroundTexture::none, /*allowsTransparent=*/false);
    EXPECT_EQ(customNames(*picker).size(), 0u);
    EXPECT_TRUE(picker->pane(BackdropPicker::Category::gradient)->isAncestorOf(picker->newGradientTile()));
    EXPECT_TRUE(picker->pane(BackdropPicker::Category::image)->isAncestorOf(picker->addImageTile()));
    EXPECT_EQ(tileNamed(*picker, QStringLiteral("Transparent")), nullptr) << "only where transparency is allowed";
    // Four tabs, with Color as the last at index 3.
    EXPECT_EQ(picker->tabs()->count(), 4);
    EXPECT_EQ(picker->tabs()->segment(3)->text(), QStringLiteral("Color"));

    // Nine custom gradients and the add tile: rows of 8 and 2, tiles 4 points apart.
    BackgroundLibrary library;
    // Nine customs so that the ninth wraps onto a second row, with the new-gradient tile beside
    // it.
    for (int i = 0; i < 9; ++i)
        library.add(gradientBackground("C" + std::to_string(i), "Custom " + std::to_string(i)));
    saveLibrary(library);
    picker->show();
    flush();
    ASSERT_EQ(customNames(*picker).size(), 9u);
    const PreviewTile* first = tileNamed(*picker, QStringLiteral("Custom 0"));
    const PreviewTile* second = tileNamed(*picker, QStringLiteral("Custom 1"));
    const PreviewTile* ninth = tileNamed(*picker, QStringLiteral("Custom 8"));
    const QPoint a = first->mapTo(picker.get(), QPoint());
    const QPoint b = second->mapTo(picker.get(), QPoint());
    const QPoint i = ninth->mapTo(picker.get(), QPoint());
    // 34 is the step from one tile's origin to the next, both across a row and down to the next
    // row.
    EXPECT_EQ(b.x() - a.x(), 34);
    EXPECT_EQ(i.x(), a.x()) << "the ninth tile starts the second row";
    EXPECT_EQ(i.y() - a.y(), 34);
    // The new-gradient tile comes after the ninth custom and so shares its row.
    EXPECT_EQ(picker->newGradientTile()->mapTo(picker.get(), QPoint()).y(), i.y());
}

TEST_F(BackdropPickerTest, FocusResetsOnlyForAnotherBackdropAndTheSameTileSendsAgain)
{
    BackgroundImageOptions options;
    options.focus = { 0.2, 0.3 };
    options.blur = 0.4;
    auto picker = makePicker(Backdrop::gradient(0), options);
    picker->show();
    // The already-selected gradient still reports, with the stored focus kept.
    click(*picker, tileNamed(*picker, QString::fromStdString(BuiltInGradients::at(0).name)));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].options, options) << "the same backdrop keeps the focus point";
    // A different backdrop recentres the focus to (0.5, 0.5) but leaves the blur alone.
    click(*picker, tileNamed(*picker, QStringLiteral("#FFFFFF")));
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].options.focus, (Point { 0.5, 0.5 }));
    EXPECT_EQ(sent[1].options.blur, 0.4) << "the blur stays";
}

TEST_F(BackdropPickerTest, SelectShowsValuesWithoutCallingBack)
{
    auto picker = makePicker();
    picker->show();
    picker->tabs()->segment(static_cast<int>(BackdropPicker::Category::shader))->click();
    EXPECT_EQ(picker->shownTab(), BackdropPicker::Category::shader);
    // Switching tabs only changes what is shown, not the backdrop.
    EXPECT_EQ(picker->selected(), Backdrop::gradient(0)) << "switching tabs changes no backdrop";

    // Selecting the backdrop that is already selected leaves the open tab alone.
    picker->select(Backdrop::gradient(0), {}, BackgroundTexture::none);
    EXPECT_EQ(picker->shownTab(), BackdropPicker::Category::shader) << "the same backdrop keeps the open tab";
    // A solid backdrop opens the Color tab, whatever tab was open.
    picker->select(Backdrop::solid({ 0.1, 0.1, 0.12, 0.5 }), {}, { BackgroundTexture::Kind::grain, 0.7 });
    EXPECT_EQ(picker->shownTab(), BackdropPicker::Category::color);
    // #1C1C1E within 8-bit rounding, another alpha: the swatch highlights.
    picker->select(Backdrop::solid({ 28.2 / 255, 28.4 / 255, 29.8 / 255, 0.3 }), {}, BackgroundTexture::none);
    EXPECT_TRUE(tileNamed(*picker, QStringLiteral("#1C1C1E"))->isSelected());
    // A shader with no colours and its own settings still highlights the tile of its kind.
    picker->select(Backdrop::shader(ShaderBackground(ShaderBackground::Kind::chrome, std::vector<RGBA> {}, 0.9)), {},
        BackgroundTexture::none);
    EXPECT_TRUE(tileNamed(*picker, QStringLiteral("Chrome"), BackdropPicker::Category::shader)->isSelected())
        << "any settings highlight their kind";
    // An out-of-range gradient index selects the last built-in gradient.
    picker->select(Backdrop::gradient(999), {}, BackgroundTexture::none);
    EXPECT_TRUE(tileNamed(*picker, QString::fromStdString(BuiltInGradients::all().back().name))->isSelected())
        << "indexes are limited to the table";
    // select() never calls onChange, whatever it was given.
    EXPECT_TRUE(sent.empty());
}

TEST_F(BackdropPickerTest, TheCardNamesTheBackdropWithItsTexture)
{
    auto picker = makePicker();
    struct Case {
        std::string name;
        Backdrop backdrop;
        BackgroundTexture texture;
        QString shown;
    };
    // The first abstract picture's name, used for the expected card label.
    const std::string fog = AbstractBackground::all().front().name;
    const std::vector<Case> cases = {
        { "gradient_plain", Backdrop::gradient(0), BackgroundTexture::none,
            QString::fromStdString(BuiltInGradients::at(0).name) },
        { "abstract_with_grain", Backdrop::abstract(0), { BackgroundTexture::Kind::grain, 0.4 },
            QString::fromStdString(fog) + QStringLiteral(" \u00B7 Grain") },
        { "solid_is_its_hex", Backdrop::solid({ 1, 0, 0, 1 }), BackgroundTexture::none, QStringLiteral("#FF0000") },
        { "transparent_has_no_suffix", Backdrop::transparent(), { BackgroundTexture::Kind::dots, 0.4 },
            QStringLiteral("Transparent") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        picker->select(c.backdrop, {}, c.texture);
        EXPECT_EQ(picker->preview()->name(), c.shown);
        EXPECT_EQ(picker->preview()->accessibleName(), QStringLiteral("Background: ") + c.shown);
    }
    // The loop ended on the transparent case, so the card shows its Transparent content and hides
    // the texture row.
    EXPECT_TRUE(std::holds_alternative<BackgroundPreviewCard::Transparent>(picker->preview()->content()));
    EXPECT_FALSE(picker->textureRow()->isVisibleTo(picker.get())) << "no texture over transparency";
    picker->select(Backdrop::wallpaper(), {}, BackgroundTexture::none);
    // The wallpaper shows Focus content, an image with a focus point, and the texture row returns.
    EXPECT_TRUE(std::holds_alternative<BackgroundPreviewCard::Focus>(picker->preview()->content()));
    EXPECT_TRUE(picker->textureRow()->isVisibleTo(picker.get()));
}

TEST_F(BackdropPickerTest, SettingsControlsSendRoundedValues)
{
    // A flow shader with one colour and a stored motion, built with showsMotion false so that no
    // motion slider exists.
    auto picker = makePicker(Backdrop::shader(ShaderBackground(ShaderBackground::Kind::flow,
                                 std::vector<RGBA> { RGBA { 1, 0, 0, 1 } }, 0.3, 0.35, 0, 0.77)),
        {}, BackgroundTexture::none, true, /*showsMotion=*/false);
    picker->show();
    EXPECT_TRUE(picker->shaderSettings()->isVisibleTo(picker.get()));
    EXPECT_FALSE(picker->imageSettings()->isVisibleTo(picker.get()));
    // The kind's defaults fill the missing colours, giving three wells and three colours in the
    // report.
    EXPECT_EQ(picker->shaderWells()[1]->color(), QColor("#7C3AED")) << "missing colours come from the kind";

    // Slider values are hundredths: 46 gives a detail of 0.46.
    picker->shaderDetail()->setValue(46);
    ASSERT_EQ(sent.size(), 1u);
    const auto& shader = std::get<Backdrop::Shader>(sent.back().backdrop.value).background;
    EXPECT_EQ(shader.detail, 0.46);
    EXPECT_EQ(shader.motion, 0.77) << "without the motion slider the stored motion stays";
    EXPECT_EQ(shader.colors.size(), 3u);

    // A colour chosen with alpha 40 is still reported with alpha 1.
    picker->shaderWells()[2]->choose(QColor(10, 20, 30, 40));
    const auto& recoloured = std::get<Backdrop::Shader>(sent.back().backdrop.value).background;
    EXPECT_EQ(recoloured.colors[2].a, 1) << "colours are stored opaque";

    sent.clear();
    // select() sends nothing, so `sent` stays empty until the blur slider moves.
    picker->select(Backdrop::abstract(0), {}, { BackgroundTexture::Kind::dots, 0.4 });
    EXPECT_FALSE(picker->shaderSettings()->isVisibleTo(picker.get()));
    EXPECT_TRUE(picker->imageSettings()->isVisibleTo(picker.get()));
    picker->blurSlider()->setValue(46);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent.back().options.blur, 0.46);

    // Popup index 0 is None and index 3 is grid. With None the amount is kept but its slider is
    // disabled.
    picker->texturePopup()->setCurrentIndex(0);
    EXPECT_EQ(sent.back().texture.kind, BackgroundTexture::Kind::none);
    EXPECT_EQ(sent.back().texture.amount, 0.4) << "choosing None keeps the amount";
    EXPECT_FALSE(picker->textureSlider()->isEnabled());
    picker->texturePopup()->setCurrentIndex(3);
    EXPECT_EQ(sent.back().texture.kind, BackgroundTexture::Kind::grid);
    EXPECT_TRUE(picker->textureSlider()->isEnabled());

    // The free colour well also switches to the Color tab and reports the colour opaque.
    picker->solidWell()->choose(QColor(255, 0, 0, 128));
    EXPECT_EQ(sent.back().backdrop, Backdrop::solid({ 1, 0, 0, 1 })) << "the free colour, opaque";
    EXPECT_EQ(picker->shownTab(), BackdropPicker::Category::color);
    // Four reports: blur, texture None, texture grid, and the solid colour.
    EXPECT_EQ(sent.size(), 4u);
}

TEST_F(BackdropPickerTest, ACustomBackdropMissingFromTheLibraryFallsBackQuietly)
{
    // Built directly, without an editor or onChange. A custom id missing from the empty library is
    // replaced by gradient 0 at construction.
    auto picker = std::make_unique<BackdropPicker>(
        Backdrop::custom("GONE"), BackgroundImageOptions {}, BackgroundTexture::none, 268, true, false);
    EXPECT_EQ(picker->selected(), Backdrop::gradient(0));
    EXPECT_EQ(picker->shownTab(), BackdropPicker::Category::gradient);
    EXPECT_TRUE(picker->tiles().front().tile->isSelected());
}

TEST_F(BackdropPickerTest, LibraryChangesElsewhereReloadAndReachTheOwnerOnlyWhenTheyMatter)
{
    saveLibrary({ { gradientBackground("A", "Alpha"), gradientBackground("B", "Beta") } });
    auto picker = makePicker(Backdrop::custom("A"));
    // A custom id the library holds is kept, and the tiles follow the library's order.
    EXPECT_EQ(customNames(*picker), (std::vector<QString> { "Alpha", "Beta" }));

    // A reorder redraws the tiles but reports nothing, because the selected background is
    // unchanged.
    saveLibrary({ { gradientBackground("B", "Beta"), gradientBackground("A", "Alpha") } });
    EXPECT_EQ(customNames(*picker), (std::vector<QString> { "Beta", "Alpha" })) << "a new order is shown";
    EXPECT_TRUE(sent.empty()) << "the selected background is unchanged";

    // Renaming the selected background reports once, with the same id, so the owner redraws its
    // name.
    saveLibrary({ { gradientBackground("B", "Beta"), gradientBackground("A", "Renamed") } });
    ASSERT_EQ(sent.size(), 1u) << "a new name is sent once, so the owner draws again";
    EXPECT_EQ(sent.back().backdrop, Backdrop::custom("A"));
    EXPECT_TRUE(tileNamed(*picker, QStringLiteral("Renamed"))->isSelected());

    // Same id and name with a new first colour still counts as a change that matters.
    saveLibrary({ { gradientBackground("B", "Beta"), gradientBackground("A", "Renamed", { 0, 1, 0, 1 }) } });
    EXPECT_EQ(sent.size(), 2u) << "an edited look too";

    // Deleting the selected background reports the default gradient and selects it.
    saveLibrary({ { gradientBackground("B", "Beta") } });
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent.back().backdrop, Backdrop::gradient(0)) << "a deleted background falls back to the default";
    EXPECT_EQ(picker->selected(), Backdrop::gradient(0));
}

TEST_F(BackdropPickerTest, AnAgentsNewGradientShowsWithoutARestart)
{
    // A private session bus keeps change notices between processes away from the user's session.
    test::PrivateSessionBus bus;
    ASSERT_TRUE(bus.started());
    const fs::path config
        = fs::path(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString());
    // Turns on the setting that lets the --mcp process write backgrounds, then has the store watch
    // other processes' changes.
    test::writeFile(config / "Zorv" / "Zorvik.conf", "[General]\nagentsManageBackgrounds=true\n");
    store().watchOtherProcesses();
    auto picker = makePicker();

    QProcess agent;
    agent.start(QStringLiteral(ZORV_EXECUTABLE), { QStringLiteral("--mcp") });
    ASSERT_TRUE(agent.waitForStarted(test::kPatience));
    // One JSON-RPC tools/call line on stdin; closing the write channel lets the process finish
    // once it has answered.
    agent.write(
        R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"create_gradient","arguments":{"name":"From an agent","colors":["#000","#fff"],"width":64,"height":64}}})"
        "\n");
    agent.closeWriteChannel();
    ASSERT_TRUE(agent.waitForFinished(test::kPatience));
    EXPECT_EQ(agent.exitCode(), 0);
    QElapsedTimer timer;
    timer.start();
    // Polls in 20 ms event slices until the new tile appears or the patience runs out.
    while (customNames(*picker).empty() && timer.elapsed() < test::kPatience)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(customNames(*picker), (std::vector<QString> { "From an agent" }));
    // A new background appearing does not change the selection, so nothing is reported.
    EXPECT_TRUE(sent.empty());
    fs::remove(config / "Zorv" / "Zorvik.conf");
}

TEST_F(BackdropPickerTest, RenameAndDeleteAskFirstThenChangeTheLibraryFile)
{
    const auto image = store().importImage(imageFile("sky.png"));
    ASSERT_TRUE(image);
    saveLibrary({ { gradientBackground("A", "Alpha"), *image } });
    auto picker = makePicker(Backdrop::custom("A"));
    // Reads library.json itself, to prove the change reached the file and not just memory.
    const auto libraryText = [] { return test::readFile(folder() / "library.json"); };

    // Gradients offer Edit…, Rename… and Delete. Images lack Edit…, so an image menu's Delete is
    // at index 1 and a gradient's at index 2.
    QMenu* gradientMenu = picker->customMenu(*store().library().background("A"));
    QStringList titles;
    for (QAction* action : gradientMenu->actions())
        titles << action->text();
    EXPECT_EQ(titles, (QStringList { "Edit\u2026", "Rename\u2026", "Delete" }));
    QMenu* imageMenu = picker->customMenu(*image);
    EXPECT_EQ(imageMenu->actions().size(), 2) << "images have no Edit…";

    struct Case {
        std::string name;
        std::optional<QString> answer;
        std::string stored;
    };
    // A cancel (nullopt) and an all-space answer keep the name. Surrounding spaces and newlines
    // are trimmed before storing.
    const std::vector<Case> renames = {
        { "cancel", std::nullopt, "Alpha" },
        { "only_spaces", QStringLiteral("   "), "Alpha" },
        { "trimmed", QStringLiteral("  Sky \n"), "Sky" },
    };
    for (const Case& c : renames) {
        SCOPED_TRACE(c.name);
        QString asked;
        // Replaces the rename prompt and records the current name it was given.
        picker->askName = [&](QWidget*, const QString& current) {
            asked = current;
            return c.answer;
        };
        // Index 1 of the gradient menu is Rename…
        gradientMenu->actions()[1]->trigger();
        flush();
        EXPECT_FALSE(asked.isEmpty()) << "the user is asked first, with the current name";
        EXPECT_EQ(store().loadFromDisk().background("A")->name, c.stored);
    }
    EXPECT_NE(libraryText().find("\"Sky\""), std::string::npos);

    QString question;
    picker->confirmDelete = [&](QWidget*, const QString& title, const QString&) {
        question = title;
        return false;
    };
    imageMenu->actions()[1]->trigger();
    flush();
    // The delete question quotes the image's name, taken from sky.png, in curly quotes.
    EXPECT_EQ(question, QStringLiteral("Delete \u201Csky\u201D?"));
    EXPECT_TRUE(store().loadFromDisk().background(image->id)) << "declined: nothing changes";
    picker->confirmDelete = [](QWidget*, const QString&, const QString&) { return true; };
    imageMenu->actions()[1]->trigger();
    flush();
    EXPECT_FALSE(store().loadFromDisk().background(image->id));
    EXPECT_EQ(libraryText().find(image->id), std::string::npos);
    // Deleting an image also removes its file from the store folder.
    EXPECT_FALSE(fs::exists(folder() / *image->content.imageFile())) << "its file goes with it";
    // Only the rename to "Sky" reported. The unchanged-name cases did not, nor did deleting the
    // unselected image.
    ASSERT_EQ(sent.size(), 1u) << "the selected gradient's new name reached the owner once";
    EXPECT_EQ(sent.back().backdrop, Backdrop::custom("A"));
}

// The picker's own dialogs, measured as the user sees them: Qt sized the rename dialog by its
// layout once shown, 200 points wide with its title cut and a narrow field.
TEST_F(BackdropPickerTest, RenameAndDeleteDialogsShowTheirWholeTitle)
{
    saveLibrary({ { gradientBackground("A", "A background with a rather long name") } });
    auto picker = makePicker(Backdrop::custom("A"));
    QMenu* menu = picker->customMenu(*store().library().background("A"));
    // shownDialog triggers the action and captures the dialog as it is shown. Both dialogs are
    // left unanswered, so nothing changes.
    const test::ShownDialog rename = test::shownDialog([menu] { menu->actions()[1]->trigger(); });
    EXPECT_EQ(rename.title, "Rename Background");
    test::expectFitsItsTitle(rename, true);
    test::expectFitsItsTitle(test::shownDialog([menu] { menu->actions()[2]->trigger(); }));
    flush();
    EXPECT_EQ(store().loadFromDisk().background("A")->name, "A background with a rather long name")
        << "both were cancelled";
}

TEST_F(BackdropPickerTest, ImportsReportFailuresAndSelectTheLastImported)
{
    auto picker = makePicker();
    // A file named .png whose contents are text, placed between two real images.
    const QString text = QString::fromStdString((files.path() / "notes.png").string());
    test::writeFile(files.path() / "notes.png", "not an image");
    // The bad file yields one error toast and no tile. The imports around it still succeed, and
    // only the last one is reported and selected.
    picker->importImages({ imageFile("one.png"), text, imageFile("two.png") });
    flush();
    const std::vector<QString> errors = toasts.errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Couldn't open notes.png as an image.")))
        << errors[0].toStdString();
    EXPECT_EQ(customNames(*picker), (std::vector<QString> { "one", "two" })) << "a failed import is never a tile";
    ASSERT_EQ(sent.size(), 1u);
    // The last entry in the library is "two", the last image imported.
    const auto two = store().library().backgrounds.back();
    EXPECT_EQ(sent.back().backdrop, Backdrop::custom(two.id));
    EXPECT_EQ(picker->shownTab(), BackdropPicker::Category::image);
    EXPECT_TRUE(tileNamed(*picker, QStringLiteral("two"))->isSelected());
}

TEST_F(BackdropPickerTest, DropsOfImagesImportAndOthersAreRefused)
{
    auto picker = makePicker();
    picker->show();
    // Sends a drag-enter, records whether the picker lit up and whether it accepted, and drops
    // only when it accepted.
    const auto drop = [&](const QStringList& paths) {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls << QUrl::fromLocalFile(path);
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(picker.get(), &enter);
        const bool highlighted = picker->isDropTarget();
        const bool accepted = enter.isAccepted();
        if (accepted) {
            QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
            QCoreApplication::sendEvent(picker.get(), &dropped);
        }
        flush();
        return std::pair { highlighted, accepted };
    };
    test::writeFile(files.path() / "readme.txt", "text");
    // A text file is neither highlighted nor accepted, so no drop is sent.
    const auto refused = drop({ QString::fromStdString((files.path() / "readme.txt").string()) });
    EXPECT_FALSE(refused.first);
    EXPECT_FALSE(refused.second);
    EXPECT_TRUE(customNames(*picker).empty());

    const auto taken = drop({ imageFile("a.png"), imageFile("b.png") });
    EXPECT_TRUE(taken.first) << "images light the picker up while they hover";
    EXPECT_TRUE(taken.second);
    // The highlight is cleared once the drop has been handled.
    EXPECT_FALSE(picker->isDropTarget());
    EXPECT_EQ(customNames(*picker), (std::vector<QString> { "a", "b" }));
}

TEST_F(BackdropPickerTest, NewGradientsStartFromTheSelectionAndAreSelectedOnceSaved)
{
    struct Opened {
        GradientFill start;
        QString name;
        bool editing = false;
    };
    std::vector<Opened> opened;
    std::function<void(const CustomBackground&)> save;
    // Records each opening of the editor and keeps its onSave callback, so the test decides when
    // and what to save.
    gradientEditor = [&](QWidget*, const std::optional<CustomBackground>& editing, const GradientFill& start,
                         const QString& name, std::function<void(const CustomBackground&)> onSave) {
        opened.push_back({ start, name, editing.has_value() });
        save = std::move(onSave);
    };
    auto picker = makePicker(Backdrop::gradient(1));
    picker->show();
    // The new gradient starts from the selected built-in's fill, with " copy" added to its name.
    click(*picker, picker->newGradientTile());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].start, BuiltInGradients::at(1).fill);
    EXPECT_EQ(opened[0].name, QString::fromStdString(BuiltInGradients::at(1).name) + QStringLiteral(" copy"));
    EXPECT_TRUE(sent.empty()) << "nothing happens until it is saved";

    CustomBackground made = gradientBackground("NEW", "Mine");
    // onSave reports the new id immediately, before the store's notice arrives.
    save(made);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent.back().backdrop, Backdrop::custom("NEW"));
    flush();
    // The reload after the notice finds the same selection and does not report it twice.
    EXPECT_EQ(sent.size(), 1u) << "the reload finds it unchanged";
    EXPECT_TRUE(tileNamed(*picker, QStringLiteral("Mine"))->isSelected());

    // With a shader selected there is no gradient to copy, so the editor starts from built-in 0,
    // named "Gradient".
    picker->select(Backdrop::shader(ShaderBackground()), {}, BackgroundTexture::none);
    picker->newGradient();
    EXPECT_EQ(opened.back().start, BuiltInGradients::at(0).fill);
    EXPECT_EQ(opened.back().name, QStringLiteral("Gradient"));

    // A save that fails is reported, and the id that never reached the library isn't selected.
    fs::remove(folder() / "library.json");
    // A directory at library.json makes the next save fail.
    fs::create_directories(folder() / "library.json");
    sent.clear();
    save(gradientBackground("LOST", "Lost"));
    flush();
    const std::vector<QString> errors = toasts.errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Couldn't save backgrounds: "))) << errors[0].toStdString();
    EXPECT_TRUE(sent.empty());
    EXPECT_FALSE(std::holds_alternative<Backdrop::Custom>(picker->selected().value));
    // remove_all is needed because library.json is now a directory.
    fs::remove_all(folder() / "library.json");
}

TEST_F(BackdropPickerTest, EditingTheSelectedGradientRedrawsTheOwnerOnce)
{
    saveLibrary({ { gradientBackground("A", "Alpha") } });
    std::function<void(const CustomBackground&)> save;
    std::optional<CustomBackground> edited;
    gradientEditor = [&](QWidget*, const std::optional<CustomBackground>& editing, const GradientFill&, const QString&,
                         std::function<void(const CustomBackground&)> onSave) {
        edited = editing;
        save = std::move(onSave);
    };
    auto picker = makePicker(Backdrop::custom("A"));
    // Index 0 is Edit…, which passes the existing background to the editor.
    picker->customMenu(*store().library().background("A"))->actions()[0]->trigger();
    ASSERT_TRUE(edited);
    EXPECT_EQ(edited->id, "A");
    // Saving the same id replaces the entry: one report and still one background on disk.
    save(gradientBackground("A", "Alpha", { 0, 1, 0, 1 }));
    flush();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent.back().backdrop, Backdrop::custom("A"));
    EXPECT_EQ(store().loadFromDisk().backgrounds.size(), 1u);
}

TEST_F(BackdropPickerTest, TheCardFollowsANewDesktopPicturesProportions)
{
    // Shared with the ask the picker starts on a worker.
    auto desktop = std::make_shared<QString>(imageFile("wide.png", { 200, 100 }));
    // The ask reads through the shared string, so pointing it at another file changes the next
    // answer.
    store().desktop().ask = [desktop] { return std::optional<QString>(*desktop); };
    store().desktop().refresh();
    auto picker = makePicker(Backdrop::wallpaper());
    // Waits for the lookup the picker starts on a worker.
    WorkerPools::current().thumbnails().waitForDone();
    picker->show();
    BackgroundPreviewCard* card = picker->preview();
    ASSERT_EQ(card->width(), 268);
    // A 200×100 picture in the 268×88 card: 88 high and 176 wide, centred at x = (268 − 176) / 2 =
    // 46.
    EXPECT_EQ(card->imageRect(BackgroundImage::wallpaper()), QRect(46, 0, 176, 88));

    *desktop = imageFile("tall.png", { 100, 200 });
    store().desktop().refresh();
    // The 100×200 picture is 88 high and 44 wide, at x = (268 − 44) / 2 = 112.
    EXPECT_EQ(card->imageRect(BackgroundImage::wallpaper()), QRect(112, 0, 44, 88)) << "1:2, not the old 2:1";
    // Returns the shared store to "no picture" for later tests.
    store().desktop().ask = [] { return std::optional<QString>(); };
    store().desktop().refresh();
}

TEST_F(BackdropPickerTest, ANewPickerAsksTheDesktopOffTheMainThreadAndShowsWhatItFinds)
{
    // Holds a mutex and the threads that ran the ask. It is shared because the lambda runs on a
    // worker.
    const auto shared = std::make_shared<std::pair<std::mutex, std::vector<QThread*>>>();
    const QString picture = imageFile("wide.png", { 200, 100 });
    store().desktop().ask = [shared, picture] {
        const std::lock_guard<std::mutex> hold(shared->first);
        shared->second.push_back(QThread::currentThread());
        return std::optional<QString>(picture);
    };
    QSignalSpy told(&store(), &BackgroundStore::backgroundsChanged);
    auto picker = makePicker(Backdrop::wallpaper());
    WorkerPools::current().thumbnails().waitForDone();
    {
        const std::lock_guard<std::mutex> hold(shared->first);
        ASSERT_EQ(shared->second.size(), 1u) << "asked once, by the picker";
        // The ask ran once, and on a thread other than this one.
        EXPECT_NE(shared->second.front(), QThread::currentThread());
    }
    // A picture other than the one known is told, so the tiles are drawn with it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return told.count() == 1; }, test::kPatience));
    EXPECT_EQ(store().desktop().wallpaperURL(), picture);
    picker->show();
    EXPECT_EQ(picker->preview()->imageRect(BackgroundImage::wallpaper()), QRect(46, 0, 176, 88));

    // The same answer again changes nothing.
    auto again = makePicker(Backdrop::wallpaper());
    WorkerPools::current().thumbnails().waitForDone();
    flush();
    EXPECT_EQ(told.count(), 1);
    store().desktop().ask = [] { return std::optional<QString>(); };
    store().desktop().refresh();
}

// The desktop's settings tool, first on PATH while it lives: it notes each question, and names
// `picture` as the desktop picture only once the test releases it, noting then that it ended.
class SlowGsettings {
public:
    // Saves PATH and XDG_CURRENT_DESKTOP, which the destructor restores.
    explicit SlowGsettings(const QString& picture)
        : previousPath_(qgetenv("PATH"))
        , previousDesktop_(qgetenv("XDG_CURRENT_DESKTOP"))
    {
        const fs::path script = dir_ / "gsettings";
        // An opening quote and the folder. Each use appends a file name and the closing quote, so
        // the paths stay one shell word.
        const std::string quoted = "'" + dir_.path().string() + "/";
        // Bounded only so that a caller that waits for it can't hang the test run for good.
        test::writeFile(script,
            "#!/bin/sh\necho \"$*\" >> " + quoted
                + "asked'\ncase \"$3\" in\npicture-uri)\n"
                  "  i=0; while [ ! -e "
                + quoted
                + "released' ] && [ $i -lt 6000 ]; do sleep 0.05; i=$((i+1)); done\n"
                  "  echo \"'file://"
                + picture.toStdString() + "'\"; echo ended >> " + quoted
                + "ended' ;;\n"
                  "color-scheme) echo \"'default'\" ;;\n*) exit 1 ;;\nesac\n");
        // owner_all makes the script executable.
        fs::permissions(script, fs::perms::owner_all);
        // Prepended, so this gsettings is found before any other.
        qputenv("PATH", QByteArray(dir_.path().c_str()) + ":" + previousPath_);
        qputenv("XDG_CURRENT_DESKTOP", "GNOME");
    }
    ~SlowGsettings()
    {
        // Releasing first lets a script still waiting finish before the folder is removed.
        release();
        qputenv("PATH", previousPath_);
        qputenv("XDG_CURRENT_DESKTOP", previousDesktop_);
    }
    SlowGsettings(const SlowGsettings&) = delete;
    SlowGsettings& operator=(const SlowGsettings&) = delete;

    void release() const { test::writeFile(dir_ / "released", ""); }
    bool ended() const { return fs::exists(dir_ / "ended"); }
    // How many times it was asked for the picture.
    int picturesAsked() const
    {
        const fs::path log = dir_ / "asked";
        const QString asked = fs::exists(log) ? QString::fromStdString(test::readFile(log)) : QString();
        // Counts the logged argument lines that ask for the picture URI.
        return static_cast<int>(asked.count("org.gnome.desktop.background picture-uri"));
    }

private:
    test::TempDir dir_;
    QByteArray previousPath_;
    QByteArray previousDesktop_;
};

TEST_F(BackdropPickerTest, AClickOnTheWallpaperTileDoesntWaitForTheDesktopWhichIsAskedOnce)
{
    // Clears any known picture, using the empty ask from SetUp.
    store().desktop().refresh();
    const SlowGsettings desktop(imageFile("wide.png", { 200, 100 }));
    // The tool's own patience: a slow test machine must not lose the answer.
    store().desktop().ask = [] { return DesktopPictureLookup::askDesktop(std::chrono::minutes(5)); };
    auto picker = makePicker();
    picker->show();
    BackgroundPreviewCard* card = picker->preview();

    // The click returns while the script is still held, so it did not wait for the answer.
    click(*picker, tileNamed(*picker, "Desktop wallpaper"));
    EXPECT_FALSE(desktop.ended()) << "the click waited for the desktop's settings tool";
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent.back().backdrop, Backdrop::wallpaper());
    // With no picture known yet, the image fills the whole card.
    EXPECT_EQ(card->imageRect(BackgroundImage::wallpaper()), card->rect()) << "no picture is known yet";

    desktop.release();
    // After the release, the card reaches the 2:1 rectangle worked out for the 268×88 card.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return card->imageRect(BackgroundImage::wallpaper()) == QRect(46, 0, 176, 88); }, test::kPatience))
        << "the picture shows once the desktop has answered";
    WorkerPools::current().thumbnails().waitForDone();
    // The click joined the question the picker had already started, so the picture was asked for
    // once.
    EXPECT_EQ(desktop.picturesAsked(), 1) << "the click found the picker's question under way";
    store().desktop().ask = [] { return std::optional<QString>(); };
    store().desktop().refresh();
}

TEST_F(BackdropPickerTest, TheCardPlacesTheFocusOnTheWholeImage)
{
    const auto image = store().importImage(imageFile("wide.png", { 200, 100 }));
    ASSERT_TRUE(image);
    flush();
    auto picker = makePicker(Backdrop::custom(image->id));
    picker->show();
    BackgroundPreviewCard* card = picker->preview();
    ASSERT_EQ(card->width(), 268);
    const QRect shown = card->imageRect(BackgroundImage::file(*image->content.imageFile()));
    EXPECT_EQ(shown, QRect(46, 0, 176, 88)) << "2:1 in the 268 × 88 card, centred";

    // (134, 44) is the centre of the image rect (46 + 88, 0 + 44), giving a focus of (0.5, 0.5).
    QTest::mousePress(card, Qt::LeftButton, {}, QPoint(134, 44));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent.back().options.focus, (Point { 0.5, 0.5 }));
    // A move to (300, −20) with the left button held lies right of and above the image, so the
    // focus is clamped to (1, 0).
    QMouseEvent drag(
        QEvent::MouseMove, QPointF(300, -20), card->mapToGlobal(QPointF(300, -20)), Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(card, &drag);
    EXPECT_EQ(sent.back().options.focus, (Point { 1, 0 })) << "beyond the image pins the point to its edges";
    EXPECT_EQ(picker->options().focus, (Point { 1, 0 }));

    sent.clear();
    // With a gradient shown the card has no image, so a press reports nothing.
    picker->select(Backdrop::gradient(0), {}, BackgroundTexture::none);
    QTest::mousePress(card, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_TRUE(sent.empty()) << "a card showing a fill takes no clicks";
}

// Every visible control of every pane lies inside its parent and beside, never over, its
// siblings, with 30 custom backgrounds of each kind. ZORV_SHOT_DIR keeps a picture of each pane.
TEST_F(BackdropPickerTest, ThirtyCustomBackgroundsFitWithoutClippingOrOverlap)
{
    BackgroundLibrary library;
    // Fifteen gradients with hues 24° apart, so their tiles differ.
    for (int i = 0; i < 15; ++i)
        library.add(gradientBackground(
            "G" + std::to_string(i), "Gradient " + std::to_string(i), RGBA::fromHSB(i * 24, 0.7, 0.9)));
    saveLibrary(library);
    std::string firstImage;
    for (int i = 0; i < 15; ++i) {
        // Fifteen images, 160 to 300 pixels wide, so the thumbnails have varied proportions.
        const auto image = store().importImage(imageFile("photo " + std::to_string(i) + ".png", { 160 + i * 10, 100 }));
        ASSERT_TRUE(image);
        if (firstImage.empty())
            firstImage = image->id;
    }
    flush();
    auto picker = makePicker(Backdrop::custom("G3"), {}, { BackgroundTexture::Kind::grain, 0.4 });
    picker->show();
    flush();
    const QString shots = qEnvironmentVariable("ZORV_SHOT_DIR");
    // One backdrop of each tab, so its settings show too.
    const std::map<BackdropPicker::Category, Backdrop> chosen {
        { BackdropPicker::Category::gradient, Backdrop::custom("G3") },
        { BackdropPicker::Category::shader, Backdrop::shader(ShaderBackground(ShaderBackground::Kind::halftone)) },
        { BackdropPicker::Category::image, Backdrop::custom(firstImage) },
        { BackdropPicker::Category::color, Backdrop::solid({ 0.2, 0.5, 0.9, 1 }) },
    };
    for (auto category : BackdropPicker::allCategories) {
        SCOPED_TRACE(BackdropPicker::label(category).toStdString());
        // Selecting each category's backdrop opens its tab and shows its settings, with the focus,
        // blur and texture set.
        picker->select(chosen.at(category), { { 0.3, 0.6 }, 0.2 }, { BackgroundTexture::Kind::grain, 0.4 });
        ASSERT_EQ(picker->shownTab(), category);
        // adjustSize lets the layout settle to the new contents before the geometry is measured.
        picker->adjustSize();
        flush();
        std::vector<QWidget*> shown;
        for (QWidget* child : picker->findChildren<QWidget*>())
            if (child->isVisibleTo(picker.get()) && !qobject_cast<QMenu*>(child))
                shown.push_back(child);
        for (QWidget* child : shown) {
            const QRect inParent = child->geometry();
            const QRect parent = child->parentWidget()->rect();
            // Each visible child must lie wholly inside its parent's rect.
            EXPECT_TRUE(parent.contains(inParent))
                << child->metaObject()->className() << " " << child->toolTip().toStdString() << " cut off";
            // Siblings are compared only within the same parent, since geometry is relative to
            // that parent.
            for (QWidget* other : shown)
                if (other != child && other->parentWidget() == child->parentWidget()) {
                    EXPECT_FALSE(inParent.intersects(other->geometry()))
                        << child->metaObject()->className() << " over " << other->metaObject()->className();
                }
            if (auto* tile = qobject_cast<PreviewTile*>(child)) {
                EXPECT_FALSE(tile->toolTip().isEmpty()) << "every tile is named";
            }
        }
        if (!shots.isEmpty()) {
            // Long enough for the thumbnails to arrive.
            QElapsedTimer timer;
            timer.start();
            // Waits three seconds for the thumbnails before taking each picture.
            while (timer.elapsed() < 3000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            picker->grab().save(shots + QStringLiteral("/picker-") + BackdropPicker::label(category) + ".png");
        }
    }
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
