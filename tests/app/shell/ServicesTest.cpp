/*
 * Checks how Services connects the application's parts. The editor services, built from a preview
 * pool and an encoding pool, render a presentation look onto a capture. They copy to the clipboard
 * so that an older copy still encoding in the background never overwrites a newer one. They also
 * build the present sidebar as a PresentInspector, wired to the gradient-editor callback that was
 * passed in. A Services object destroys the windows it owns when it goes, and it gives both the
 * backdrop picker and the recording inspector a way to open the gradient editor.
 */
#include "ZorvApp/shell/Services.h"
#include "ZorvApp/editor/Flattening.h"
#include "ZorvApp/history/HistoryWindowController.h"
#include "ZorvApp/history/QuickAccessController.h"
#include "ZorvApp/kit/Toast.h"
#include "ZorvApp/present/BackdropPicker.h"
#include "ZorvApp/present/BackgroundStore.h"
#include "ZorvApp/present/PresentInspector.h"
#include "core/presentation/PresentationLayout.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPointer>
#include <QSlider>
#include <QThreadPool>

#include <filesystem>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

TEST(ServicesWiring, TheEditorAppliesLooksThroughThePresentModeRenderer)
{
    // A red 120x80 image. The 2 given to the Capture is also passed to PresentationLayout::compute
    // below, so that the expected canvas is computed from the same inputs.
    QImage image(120, 80, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::red);
    const Capture clean { image, 2, std::string("ID") };
    Presentation presentation;
    // RGBA {0, 0, 1, 1} is opaque blue, which the corner pixel is later compared against. With
    // padding 10 and no shadow, that corner shows only the backdrop.
    presentation.backdrop = Presentation::Backdrop::solid(RGBA { 0, 0, 1, 1 });
    presentation.padding = 10;
    presentation.shadow = 0;
    QThreadPool previews;
    QThreadPool encoding;
    const EditorServices editor = Services::editorServices(previews, encoding);
    const auto presented = applyPresentation(editor.presentLook, clean, presentation);
    ASSERT_TRUE(presented);
    // The expected canvas size is computed from the same look, not written out as numbers, so the
    // check follows the layout's rules.
    const auto layout = PresentationLayout::compute(120, 80, 2, presentation);
    EXPECT_EQ(
        presented->image.size(), QSize(static_cast<int>(layout.canvasWidth), static_cast<int>(layout.canvasHeight)));
    EXPECT_EQ(presented->historyID, clean.historyID);
    // Pixel (2, 2) lies within the 10-pixel padding and so shows the backdrop. Pixel (60, 40) lies
    // well inside the drawn image and stays red.
    EXPECT_EQ(presented->image.pixel(2, 2), QColor(Qt::blue).rgba());
    EXPECT_EQ(presented->image.pixel(60, 40), QColor(Qt::red).rgba());

    // Flattening a history entry with a look draws it too.
    Services services;
    EditorState state;
    state.presentation = presentation;
    // Flattening a history entry whose editor state carries the same look must give the same
    // canvas size, which shows that history draws through the same renderer.
    EXPECT_EQ(services.history().flatten(clean, state).image.size(), presented->image.size());
}

TEST(ServicesWiring, AnEditorCopyStillEncodingNeverReplacesANewerOne)
{
    QThreadPool previews;
    QThreadPool encoding;
    const EditorServices editor = Services::editorServices(previews, encoding);
    QImage older(640, 480, QImage::Format_RGB32);
    older.fill(Qt::red);
    QImage newer(40, 30, QImage::Format_RGB32);
    newer.fill(Qt::green);
    // Reads back the PNG bytes the clipboard holds under image/png and decodes only their size.
    const auto copied
        = [] { return QImage::fromData(QGuiApplication::clipboard()->mimeData()->data("image/png"), "PNG").size(); };

    // The 640x480 copy goes to the encoding pool first. The 40x30 copy made after it is the newer
    // one, so the 640x480 copy must not replace it when it finishes.
    editor.copyInBackground([older] { return std::optional<Capture>(Capture { older, 1, std::nullopt }); });
    editor.copyToClipboard(Capture { newer, 1, std::nullopt });
    // Waiting for the pool finishes the background encode, and processing events lets any result
    // posted back to this thread run before the check.
    encoding.waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(copied(), newer.size());

    // With nothing newer after it, a background copy is the one that ends up on the clipboard.
    editor.copyInBackground([older] { return std::optional<Capture>(Capture { older, 1, std::nullopt }); });
    encoding.waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(copied(), older.size()) << "the write-back's copy lands";
}

TEST(ServicesWiring, TheEditorsPresentSidebarIsThePresentInspector)
{
    QThreadPool previews;
    QThreadPool encoding;
    std::vector<QString> gradientsOpened;
    // The gradient-editor callback only records the name it is asked to open, so the test can
    // count the calls.
    const EditorServices editor = Services::editorServices(previews, encoding, {},
        [&](QWidget*, const std::optional<CustomBackground>&, const GradientFill&, const QString& name,
            std::function<void(const CustomBackground&)>) { gradientsOpened.push_back(name); });
    ASSERT_TRUE(editor.makePresentSidebar);
    std::vector<Presentation> committed;
    Presentation start;
    start.padding = 40;
    // The third callback is a no-op, since this test does not check it.
    const PresentSidebar sidebar = editor.makePresentSidebar(
        start, [&](const Presentation& look) { committed.push_back(look); }, [](const auto&) {});
    // The test takes ownership of the sidebar widget so that the widget is deleted when the test
    // ends.
    std::unique_ptr<QWidget> owner(sidebar.widget);
    auto* inspector = qobject_cast<PresentInspector*>(sidebar.widget);
    ASSERT_NE(inspector, nullptr);
    // The slider is found by its object name. Moving it to 90 has to reach the commit callback
    // with a padding of 90.
    inspector->findChild<QSlider*>("paddingSlider")->setValue(90);
    ASSERT_FALSE(committed.empty()) << "a change in the sidebar reaches the editor";
    EXPECT_EQ(committed.back().padding, 90);
    auto* picker = inspector->findChild<BackdropPicker*>();
    ASSERT_NE(picker, nullptr);
    // Asking the picker for a new gradient has to call the gradient editor that makePresentSidebar
    // was given, exactly once.
    picker->newGradient();
    EXPECT_EQ(gradientsOpened.size(), 1u) << "the sidebar's picker opens the gradient editor it was given";
}

TEST(ServicesWiring, TheWindowsItOwnsGoWithIt)
{
    // A QPointer becomes null when its object is deleted, so after the scope ends these pointers
    // show whether the windows died along with services.
    QPointer<QWidget> history;
    QPointer<QWidget> panel;
    {
        Services services;
        history = services.historyWindow().window();
        QImage image(60, 40, QImage::Format_RGB32);
        image.fill(Qt::blue);
        // Showing a capture builds the quick-access panel, so there is a panel to watch.
        services.quickAccess().showPanel({ image, 1, std::string("entry-1") });
        panel = services.quickAccess().panel();
        ASSERT_TRUE(history && panel);
    }
    // Taken down while Qt still runs, not left to the application object's end, when their views
    // would start timers that no event loop serves any more.
    EXPECT_FALSE(history);
    EXPECT_FALSE(panel);
}

TEST(ServicesWiring, TheBackdropPickersOpenTheGradientEditor)
{
    Services services;
    // Both the backdrop picker and the recording inspector's backend must have a gradient editor
    // to open.
    EXPECT_TRUE(services.gradientEditor()) << "the picker can open the gradient editor";
    EXPECT_TRUE(services.recordingEditors().backend().editGradient) << "and so can the recording inspector's";
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
