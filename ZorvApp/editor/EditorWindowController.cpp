/*
 * Builds and runs one image editor window: a tool rail, the zoomable canvas or the Present
 * preview, a status bar, a sidebar, the menu bar and a toolbar with the mode control, Save and
 * Copy. The static show either brings forward the editor already open for a capture's history
 * entry, or makes a new controller and adds it to a process-wide registry. flushAll, forHistoryID
 * and the window cascade all walk that registry. Canvas and widget callbacks reach back into the
 * controller through QPointer guards, driving tool highlighting, clipboard sync, the sidebar and
 * the status bar. Closing the window syncs the clipboard, leaves the registry and deletes the
 * controller later, and the destructor releases the history entry.
 */
#include "ZorvApp/editor/EditorWindowController.h"

#include "ZorvApp/base/QtBridge.h"
#include "ZorvApp/base/ScreenUnderMouse.h"
#include "ZorvApp/base/Settings.h"
#include "ZorvApp/editor/AnnotationRenderer.h"
#include "ZorvApp/editor/CanvasView.h"
#include "ZorvApp/editor/EditInspector.h"
#include "ZorvApp/editor/EditorMenuBar.h"
#include "ZorvApp/editor/EditorSettings.h"
#include "ZorvApp/editor/ZoomView.h"
#include "ZorvApp/kit/IconButton.h"
#include "ZorvApp/kit/KeyNames.h"
#include "ZorvApp/kit/KitText.h"
#include "ZorvApp/kit/SegmentedControl.h"
#include "ZorvApp/kit/SidebarPanel.h"
#include "ZorvApp/kit/Symbols.h"
#include "ZorvApp/kit/ToolbarParts.h"
#include "core/annotation/MarkerType.h"
#include "core/editor/EditorWindowMath.h"
#include "core/presentation/PresentationLayout.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <future>

namespace zorv {

namespace {

// Content height the Present sidebar needs to show its sections without scrolling.
constexpr double kPresentSidebarHeight = 760;

// Every editor show has opened, in opening order. show adds an entry after construction, and both
// windowWillClose and the destructor erase it. Erasing a pointer that is already absent does
// nothing.
std::vector<EditorWindowController*>& registry()
{
    static std::vector<EditorWindowController*> editors;
    return editors;
}

// "Arrow (A)": a tool's title with its key.
QString toolTipOf(Tool tool)
{
    return toQString(ToolInfo::title(tool)) + QStringLiteral(" (") + toQString(ToolInfo::shortcut(tool)).toUpper()
        + QLatin1Char(')');
}

bool isMarker(Tool tool)
{
    // The four critique markers share one rail button and one menu.
    return tool == Tool::markerIssue || tool == Tool::markerQuestion || tool == Tool::markerLike
        || tool == Tool::markerIdea;
}

constexpr QSize kRailButton(36, 32);
constexpr QSize kToolbarButton(30, 28);

// A borderless symbol button of the rail and toolbar; the canvas keeps the keyboard focus.
IconButton* iconButton(const QString& symbol, const QString& tip, QSize size, std::function<void()> onClick)
{
    auto* button = new IconButton(symbol, tip, std::move(onClick), size);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QFrame* separatorLine(QFrame::Shape shape)
{
    auto* line = new QFrame;
    line->setFrameShape(shape);
    line->setFrameShadow(QFrame::Plain);
    QPalette palette = line->palette();
    // With a Plain frame, the line is drawn in WindowText, so recolouring that role to Mid gives a
    // muted hairline.
    palette.setColor(QPalette::WindowText, palette.color(QPalette::Mid));
    line->setPalette(palette);
    return line;
}

QFont statusFont(bool digits)
{
    QFont font = QApplication::font("QLabel");
    font.setPixelSize(11);
    // The TypeWriter hint asks font matching for a monospaced face, used for the size, zoom and
    // colour labels.
    if (digits)
        font.setStyleHint(QFont::TypeWriter);
    return font;
}

QLabel* statusLabel(bool digits)
{
    auto* label = new QLabel;
    label->setFont(statusFont(digits));
    // The PlaceholderText role draws the status text in the palette's muted colour.
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// What the first window's building spends on once for the whole process: the symbols its rail
// and toolbar draw, and the fonts its labels lay out with. A step each.
std::vector<std::function<void()>> firstWindowSteps()
{
    // Three fixed names plus one symbol per tool in kAllTools. Every icon and every font
    // measurement here runs only for its side effects, and the results are discarded.
    std::vector<std::function<void()>> steps;
    std::vector<QString> symbols { QStringLiteral("sidebar.right"), QStringLiteral("square.and.arrow.down"),
        QStringLiteral("questionmark.circle") };
    for (Tool tool : kAllTools)
        symbols.push_back(toQString(ToolInfo::symbol(tool)));
    constexpr std::size_t kSymbolsPerStep = 3;
    for (std::size_t first = 0; first < symbols.size(); first += kSymbolsPerStep) {
        // The end is clamped with min, so the last group holds only what is left; 17 names give
        // groups of 3, 3, 3, 3, 3 and 2.
        const std::vector<QString> some(symbols.begin() + static_cast<std::ptrdiff_t>(first),
            symbols.begin() + static_cast<std::ptrdiff_t>(std::min(symbols.size(), first + kSymbolsPerStep)));
        steps.emplace_back([some] {
            // The palette colour is read when the step runs, not when the list is built.
            const QColor text = QGuiApplication::palette().color(QPalette::WindowText);
            for (const QString& name : some)
                (void)Symbols::icon(name, text);
        });
    }
    const std::vector<QFont> fonts { QApplication::font(), QApplication::font("QMenuBar"), statusFont(true),
        statusFont(false), KitText::font(11), KitText::font(12), KitText::font(13), KitText::font(11, QFont::Medium),
        KitText::font(11, QFont::DemiBold), KitText::font(13, QFont::DemiBold), KitText::font(14, QFont::DemiBold),
        KitText::monospacedDigitFont(11) };
    for (const QFont& font : fonts)
        steps.emplace_back([font] { (void)QFontMetrics(font).boundingRect(QStringLiteral("Edit Present 100%")); });
    return steps;
}

// State shared by the chain of queued steps: the list, the index of the next step, and a callback
// run once after the last step.
struct Preparing {
    std::vector<std::function<void()>> steps;
    std::size_t next = 0;
    std::function<void()> done;
};

// Each step on a turn of its own, after whatever the loop has waiting.
void prepareStep(const std::shared_ptr<Preparing>& preparing)
{
    // A zero-delay timer runs the step after the events already queued, so input and painting are
    // handled between steps. The shared_ptr captured in each lambda keeps the state alive along
    // the chain.
    QTimer::singleShot(0, QCoreApplication::instance(), [preparing] {
        if (preparing->next < preparing->steps.size())
            preparing->steps[preparing->next++]();
        // Once the steps run out, `done` is swapped out before it is called, so it runs exactly
        // once. With an empty step list, the first turn runs nothing and then calls `done`.
        if (preparing->next < preparing->steps.size())
            prepareStep(preparing);
        else if (preparing->done)
            std::exchange(preparing->done, {})();
    });
}

// The rail's backing: the window colour of the current palette, and a hairline on its right.
class RailPanel : public QWidget {
public:
    explicit RailPanel(QWidget* content)
    {
        setFixedWidth(EditorWindowController::kRailWidth);
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Window);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(content, 1);
        auto* line = separatorLine(QFrame::VLine);
        line->setFixedWidth(1);
        layout->addWidget(line);
    }
};

} // namespace

// The editor's window: closing it ends the editor.
class EditorWindowController::Window : public QMainWindow {
public:
    explicit Window(EditorWindowController* owner)
        : owner_(owner)
    {
    }

protected:
    // The base handler decides whether the close is accepted. Only an accepted close reaches the
    // controller, and the QPointer stops that call once the controller is gone.
    void closeEvent(QCloseEvent* event) override
    {
        QMainWindow::closeEvent(event);
        if (event->isAccepted() && owner_)
            owner_->windowWillClose();
    }

private:
    QPointer<EditorWindowController> owner_;
};

const std::vector<EditorWindowController*>& EditorWindowController::open()
{
    return registry();
}

// Runs each open editor's syncClipboard in registry order, writing any copy still waiting on its
// timer.
void EditorWindowController::flushAll()
{
    for (EditorWindowController* editor : registry())
        editor->syncClipboard();
}

// Returns the first editor whose capture carries this history ID, or null. Captures without an ID
// never match.
EditorWindowController* EditorWindowController::forHistoryID(const std::string& id)
{
    for (EditorWindowController* editor : registry())
        if (editor->capture_.historyID && *editor->capture_.historyID == id)
            return editor;
    return nullptr;
}

// A capture already open under its history ID is brought forward instead of opened twice, and
// switched to Present when asked. Otherwise, when Present is asked and the state has no look, the
// last used look is filled in, or a default Presentation when that service is unset. That look is
// what makes the new canvas start presenting.
void EditorWindowController::show(
    const EditorServices& services, const Capture& capture, const EditorState& state, bool presenting)
{
    if (capture.historyID) {
        if (EditorWindowController* existing = forHistoryID(*capture.historyID)) {
            existing->present();
            if (presenting)
                existing->setPresenting(true);
            return;
        }
    }
    EditorState opening = state;
    if (presenting && !opening.presentation) {
        const auto& last = services.lastPresentation;
        opening.presentation = last ? last() : Presentation {};
    }
    auto* editor = new EditorWindowController(services, capture, opening);
    // The constructor's cascade has already scanned the registry, and this editor joins it only
    // now.
    registry().push_back(editor);
    editor->present();
    // An editor opened straight into Present schedules a clipboard sync at once, without waiting
    // for an edit.
    if (presenting)
        editor->scheduleClipboardSync();
}

// Runs the warm-up steps once per process. A later call, or a call with no application object yet,
// runs `done` straight away. Otherwise `done` runs after the last step.
void EditorWindowController::prepareFirstWindow(std::function<void()> done)
{
    static bool started = false;
    if (started || !QCoreApplication::instance()) {
        if (done)
            done();
        return;
    }
    started = true;
    prepareStep(std::make_shared<Preparing>(Preparing { firstWindowSteps(), 0, std::move(done) }));
}

// Order matters here. The canvas must exist before buildContent and menuActions, which read it,
// and wireCanvas runs only after every widget its callbacks touch exists.
EditorWindowController::EditorWindowController(
    EditorServices services, const Capture& capture, const EditorState& state)
    : services_(std::move(services))
    , capture_(capture)
    , document_(state.annotations, state.canvas)
    , window_(std::make_unique<Window>(this))
{
    // The history entry is retained for this editor's whole life, and the destructor releases it.
    if (capture_.historyID && services_.retainEntry)
        services_.retainEntry(*capture_.historyID);
    // The name's dates ready the date library the first time, which costs more than a tenth of
    // the window's building: made on a thread of its own meanwhile (here where one can't start).
    std::future<QString> proposedName;
    // With the service unset, the future stays invalid and the window title falls back to
    // "Zorvik".
    if (services_.proposedName)
        proposedName = std::async(std::launch::async | std::launch::deferred, services_.proposedName);
    // Single-shot: syncClipboard runs once, kSyncDelayMs after the timer is started.
    syncTimer_.setSingleShot(true);
    syncTimer_.setInterval(kSyncDelayMs);
    connect(&syncTimer_, &QTimer::timeout, this, &EditorWindowController::syncClipboard);

    canvas_ = new CanvasView(capture_, document_, state, services_.presentLook);
    // A look stored with the state wins. Otherwise the last look used by any editor is taken, so a
    // later switch to Present starts from it.
    if (state.presentation)
        lastPresentation_ = *state.presentation;
    else if (services_.lastPresentation)
        lastPresentation_ = services_.lastPresentation();

    QScreen* screen = screenUnderMouse();
    // With no screen under the mouse, a 1920×1080 area at the origin is assumed.
    const QRect visible = screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
    const double scale = canvas_->base().scale;
    // The capture's size in points: 2880×1800 pixels at scale 2 gives 1440×900. That size is
    // fitted to the visible area, with the largerWindow setting passed along.
    const EditorWindowMath::WindowFit fit
        = EditorWindowMath::windowFit(capture_.image.width() / scale, capture_.image.height() / scale, visible.width(),
            visible.height(), Settings::boolValue(SettingsKey::largerWindow));

    window_->setWindowRole(QStringLiteral("zorvik-editor"));
    // The window isn't deleted on close. The controller owns it through window_ and destroys it in
    // its own destructor.
    window_->setAttribute(Qt::WA_DeleteOnClose, false);
    window_->setMinimumSize(760, 380);
    window_->setCentralWidget(buildContent());
    menuBar_ = new EditorMenuBar(menuActions(), services_.application, window_.get());
    window_->setMenuBar(menuBar_);
    auto* toolbar = new QToolBar(QStringLiteral("ZorvEditorToolbar"));
    toolbar->setObjectName(QStringLiteral("ZorvEditorToolbar"));
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    // The toolbar can't be moved, floated or hidden from a context menu.
    toolbar->toggleViewAction()->setEnabled(false);
    toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    toolbar->addWidget(buildToolbar());
    window_->addToolBar(Qt::TopToolBarArea, toolbar);
    window_->setContextMenuPolicy(Qt::NoContextMenu);

    // The content size leaves out the menu bar and toolbar, which here sit inside the window.
    const int chrome = menuBar_->sizeHint().height() + toolbar->sizeHint().height();
    // The height is at least kPresentSidebarHeight plus the chrome, so a 400-point-tall fit still
    // gets 760 plus the menu bar and toolbar. The result is clipped to the visible area, and the
    // 760×380 minimum then wins over that clip.
    const QSize size(static_cast<int>(std::lround(fit.contentWidth)),
        static_cast<int>(std::lround(std::max(fit.contentHeight, kPresentSidebarHeight))) + chrome);
    window_->resize(size.boundedTo(visible.size()).expandedTo(window_->minimumSize()));
    // The frame starts centred on the visible area, then cascades away from the positions of other
    // visible editors.
    QRect frame(QPoint(), window_->size());
    frame.moveCenter(visible.center());
    std::vector<EditorWindowMath::Spot> taken;
    for (const EditorWindowController* other : registry())
        if (other != this && other->window_ && other->window_->isVisible())
            taken.push_back({ other->window_->x(), other->window_->y() });
    const EditorWindowMath::Spot spot = EditorWindowMath::cascaded({ frame.x(), frame.y() }, frame.width(),
        frame.height(), taken, visible.x(), visible.y(), visible.width(), visible.height());
    window_->move(spot.x, spot.y);

    // In Present mode the canvas has no focus to take Esc; the window takes it instead.
    presentEscape_ = new QShortcut(QKeySequence(Qt::Key_Escape), window_.get());
    presentEscape_->setContext(Qt::WindowShortcut);
    connect(presentEscape_, &QShortcut::activated, this, &EditorWindowController::hideWithEscape);

    wireCanvas();
    updateToolHighlight();
    // A canvas opened presenting needs its clean preview source before applyMode draws the
    // preview.
    if (canvas_->presentation())
        prepareCleanPreview();
    applyMode();
    // Named like the file a save would write, so that windows and task bars tell captures apart.
    window_->setWindowTitle(proposedName.valid() ? proposedName.get() : QStringLiteral("Zorvik"));
}

// Leaving the registry is a no-op when windowWillClose already did it. The window is destroyed
// explicitly, taking its child widgets with it, while the controller's other members are still
// alive.
EditorWindowController::~EditorWindowController()
{
    std::erase(registry(), this);
    if (capture_.historyID && services_.releaseEntry)
        services_.releaseEntry(*capture_.historyID);
    window_.reset();
}

bool EditorWindowController::isPresenting() const
{
    // Present mode means exactly that the canvas holds a presentation; no separate flag is kept.
    return canvas_->presentation().has_value();
}

void EditorWindowController::present()
{
    // Changing the flags of a shown window hides it, so they change only when they must.
    const bool onTop = Settings::boolValue(SettingsKey::editorAlwaysOnTop);
    if (window_->windowFlags().testFlag(Qt::WindowStaysOnTopHint) != onTop)
        window_->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    // Clears only the minimized bit, so a maximized or full-screen state is kept.
    window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
    window_->show();
    window_->raise();
    window_->activateWindow();
    // In Present the window takes focus, since the Escape shortcut lives there; in Edit the canvas
    // does.
    if (isPresenting())
        window_->setFocus();
    else
        canvas_->setFocus();
}

// The column stacks the zoom view and the Present preview with equal stretch, and applyMode shows
// only one of them. Without a preview factory, or when it gives no widget, a blank QWidget fills
// the slot, so the layout and the show and hide calls always have a widget.
QWidget* EditorWindowController::buildContent()
{
    zoomView_ = new ZoomView(canvas_, canvas_->viewportPoints());
    zoomView_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    zoomView_->onZoomChange = [self = QPointer(this)] {
        if (self)
            self->updateMetrics();
    };

    // Both zoom callbacks refresh the status bar through a QPointer, doing nothing once the
    // controller is gone.
    if (services_.makePresentPreview) {
        preview_ = services_.makePresentPreview([self = QPointer(this)] {
            if (self)
                self->updateMetrics();
        });
    }
    if (!preview_.widget)
        preview_.widget = new QWidget;
    preview_.widget->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    preview_.widget->hide();

    auto* column = new QWidget;
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);
    columnLayout->addWidget(zoomView_, 1);
    columnLayout->addWidget(preview_.widget, 1);
    columnLayout->addWidget(separatorLine(QFrame::HLine));
    columnLayout->addWidget(buildStatusBar());
    column->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    rail_ = buildRail();

    sidebar_ = new SidebarPanel;
    editInspector_ = new EditInspector(canvas_->base().scale);
    sidebar_->setContent(editInspector_);
    wireEditInspector();

    auto* content = new QWidget;
    auto* layout = new QHBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(rail_);
    layout->addWidget(column, 1);
    layout->addWidget(sidebar_);
    return content;
}

QWidget* EditorWindowController::buildToolbar()
{
    auto* bar = new QWidget;
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 6, 0);
    layout->setSpacing(8);

    auto* mode = new SegmentedControl({ QStringLiteral("Edit"), QStringLiteral("Present") });
    mode->segment(0)->setToolTip(QStringLiteral("Mark up the capture"));
    mode->segment(1)->setToolTip(
        KeyNames::withKey(QStringLiteral("Beautify the clean capture: background, padding, shadow, frame"),
            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B)));
    for (int i = 0; i < mode->count(); ++i) {
        mode->segment(i)->setFixedWidth(76);
        mode->segment(i)->setFocusPolicy(Qt::NoFocus);
    }
    mode->setAccessibleName(QStringLiteral("Mode"));
    // Segment index 1 turns Present on and any other index turns it off.
    connect(mode, &SegmentedControl::segmentChosen, this, [this](int index) { setPresenting(index == 1); });
    modeControl_ = mode;

    QPointer self(this);
    auto* sidebarButton = iconButton(QStringLiteral("sidebar.right"),
        KeyNames::withKey(QStringLiteral("Show or hide the sidebar"), QKeySequence(EditorMenuBar::kSidebarKey)),
        kToolbarButton, [self] {
            if (self)
                self->toggleEditorSidebar();
        });
    auto* saveButton = iconButton(QStringLiteral("square.and.arrow.down"),
        KeyNames::withKey(QStringLiteral("Save"), QKeySequence(Qt::CTRL | Qt::Key_S)), kToolbarButton, [self] {
            if (self)
                self->saveImage();
        });
    auto* copy = new QPushButton(QStringLiteral("Copy"));
    copy->setToolTip(KeyNames::withKey(QStringLiteral("Copy to the clipboard"), QKeySequence(Qt::CTRL | Qt::Key_C)));
    copy->setFocusPolicy(Qt::NoFocus);
    // Copy is the default button, drawn in the palette's highlight colours.
    copy->setDefault(true);
    QPalette accent = copy->palette();
    accent.setColor(QPalette::Button, accent.color(QPalette::Highlight));
    accent.setColor(QPalette::ButtonText, accent.color(QPalette::HighlightedText));
    copy->setPalette(accent);
    connect(copy, &QPushButton::clicked, this, &EditorWindowController::copyImage);

    auto* actions = new QWidget;
    actions->setAccessibleName(QStringLiteral("Copy and Save"));
    auto* actionsLayout = new QHBoxLayout(actions);
    actionsLayout->setContentsMargins(0, 0, 0, 0);
    actionsLayout->setSpacing(2);
    actionsLayout->addWidget(sidebarButton);
    actionsLayout->addWidget(saveButton);
    actionsLayout->addSpacing(6);
    actionsLayout->addWidget(copy);

    // The mode control sits in the middle of the window, whatever the actions' width.
    auto* left = new QWidget;
    layout->addWidget(left, 1);
    layout->addWidget(mode, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    layout->addWidget(actions, 0, Qt::AlignVCenter);
    // The empty left widget is kept as wide as the actions group. With equal stretch on both
    // sides, the mode control then stays centred.
    left->setMinimumWidth(actions->sizeHint().width());
    bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return bar;
}

// Each tool button is tagged with its tool's raw value, which updateToolHighlight compares against
// the canvas's tool. The four markers share one button, made for the last marker used and placed
// right after the text group.
QWidget* EditorWindowController::buildRail()
{
    auto* stack = new QWidget;
    auto* layout = new QVBoxLayout(stack);
    layout->setContentsMargins(0, 10, 0, 10);
    layout->setSpacing(2);
    const auto separator = [&] {
        layout->addSpacing(6);
        auto* line = separatorLine(QFrame::HLine);
        line->setFixedWidth(24);
        layout->addWidget(line, 0, Qt::AlignHCenter);
        layout->addSpacing(6);
    };
    const auto tool = [&](Tool t) {
        QPointer self(this);
        IconButton* button = iconButton(toQString(ToolInfo::symbol(t)), toolTipOf(t), kRailButton, [self, t] {
            if (self)
                self->chooseTool(ToolInfo::rawValue(t));
        });
        button->setProperty("tool", ToolInfo::rawValue(t));
        layout->addWidget(button, 0, Qt::AlignHCenter);
        toolButtons_.push_back(button);
    };
    tool(Tool::select);
    separator();
    for (Tool t : { Tool::arrow, Tool::line, Tool::rectangle, Tool::ellipse })
        tool(t);
    separator();
    for (Tool t : { Tool::text, Tool::callout, Tool::counter })
        tool(t);
    markerButton_ = makeMarkerButton(lastMarkerTool_);
    layout->addWidget(markerButton_, 0, Qt::AlignHCenter);
    separator();
    for (Tool t : { Tool::pixelate, Tool::blur, Tool::spotlight })
        tool(t);
    separator();
    tool(Tool::crop);
    layout->addStretch(1);
    auto* help = iconButton(QStringLiteral("questionmark.circle"),
        KeyNames::withKey(QStringLiteral("Help and shortcuts"), QKeySequence(EditorMenuBar::kHelpKey)), kRailButton,
        [showHelp = services_.showHelp] {
            if (showHelp)
                showHelp(QStringLiteral("draw"));
        });
    layout->addWidget(help, 0, Qt::AlignHCenter);
    return new RailPanel(stack);
}

// The size and zoom labels use the digits font. The note label may shrink to nothing and takes the
// spare width. The final showHoverColor call sets the starting hint text.
QWidget* EditorWindowController::buildStatusBar()
{
    statusBar_ = new QWidget;
    statusBar_->setFixedHeight(kStatusBarHeight);
    auto* layout = new QHBoxLayout(statusBar_);
    layout->setContentsMargins(14, 0, 14, 0);
    layout->setSpacing(16);
    sizeStatus_ = statusLabel(true);
    zoomStatus_ = statusLabel(true);
    noteStatus_ = statusLabel(false);
    noteStatus_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    colorStatus_ = new QWidget;
    auto* colorLayout = new QHBoxLayout(colorStatus_);
    colorLayout->setContentsMargins(0, 0, 0, 0);
    colorLayout->setSpacing(6);
    colorDot_ = ToolbarParts::colorDot();
    colorDot_->setFixedSize(10, 10);
    colorDot_->setCornerRadius(5);
    colorLabel_ = statusLabel(true);
    colorLabel_->setObjectName(QStringLiteral("colorLabel"));
    colorLayout->addWidget(colorDot_);
    colorLayout->addWidget(colorLabel_);

    layout->addWidget(sizeStatus_);
    layout->addWidget(zoomStatus_);
    layout->addWidget(colorStatus_);
    layout->addWidget(noteStatus_, 1);
    showHoverColor(std::nullopt);
    return statusBar_;
}

void EditorWindowController::wireCanvas()
{
    // Every callback holds a QPointer and does nothing once the controller is gone.
    QPointer self(this);
    canvas_->onToolChange = [self](Tool) {
        if (self)
            self->updateToolHighlight();
    };
    canvas_->onChange = [self] {
        if (self)
            self->scheduleClipboardSync();
    };
    canvas_->onOptionsChange = [self] {
        if (self)
            self->refreshSidebar();
    };
    canvas_->onCropStateChange = [self](bool cropping) {
        if (!self)
            return;
        // Starting a crop resets the aspect popup to its first entry before the sidebar is
        // refreshed.
        if (cropping)
            self->editInspector_->aspectPopup()->setCurrentIndex(0);
        self->refreshSidebar();
        self->applySidebarVisibility();
    };
    canvas_->onCanvasChange = [self] {
        if (self)
            self->zoomView_->setViewportPoints(self->canvas_->viewportPoints());
    };
    canvas_->onMetricsChange = [self] {
        if (self)
            self->updateMetrics();
    };
    canvas_->onEscape = [self] {
        if (self)
            self->hideWithEscape();
    };
    canvas_->onHoverColor = [self](const std::optional<RGBA>& color) {
        if (self)
            self->showHoverColor(color);
    };
    // Copies made by the canvas go straight to the clipboard service, and nowhere when it is
    // unset.
    canvas_->copyImage = [copy = services_.copyToClipboard](const Capture& capture) {
        if (copy)
            copy(capture);
    };
}

void EditorWindowController::windowWillClose()
{
    // closing_ makes a repeated close notification do nothing. Any pending clipboard copy is
    // written before the controller leaves the registry and is deleted on a later turn of the
    // event loop.
    if (closing_)
        return;
    closing_ = true;
    syncClipboard();
    std::erase(registry(), this);
    deleteLater();
}

void EditorWindowController::updateToolHighlight()
{
    const Tool current = canvas_->tool();
    for (IconButton* button : toolButtons_)
        button->setOn(button->property("tool").toInt() == ToolInfo::rawValue(current));
    // Choosing a marker other than the last one replaces the rail button. The layout item that
    // replaceWidget returns is deleted, and the old button is deleted on a later turn.
    if (isMarker(current) && current != lastMarkerTool_) {
        lastMarkerTool_ = current;
        // The button shows one symbol for life; a new marker gets a new button in its place.
        IconButton* replacement = makeMarkerButton(current);
        if (QLayout* layout = markerButton_->parentWidget() ? markerButton_->parentWidget()->layout() : nullptr)
            delete layout->replaceWidget(markerButton_, replacement);
        markerButton_->deleteLater();
        markerButton_ = replacement;
    }
    // The shared marker button is lit whenever any marker is the current tool.
    markerButton_->setOn(isMarker(current));
    refreshSidebar();
    applySidebarVisibility();
}

// While presenting with a known clean size, the status shows the output size the layout computes
// for the current look, the preview's zoom (100% until it reports one), and a note. Otherwise it
// shows the canvas's size text, with spaces added around × and before px, so "1440×900px" becomes
// "1440 × 900 px", and the canvas's zoom.
void EditorWindowController::updateMetrics()
{
    if (isPresenting() && cleanSize_) {
        const Presentation& look = *canvas_->presentation();
        const PresentationLayout layout
            = PresentationLayout::compute(cleanSize_->width, cleanSize_->height, cleanSize_->scale, look);
        sizeStatus_->setText(QStringLiteral("Output %1 \u00D7 %2 px")
                                 .arg(static_cast<long long>(layout.canvasWidth))
                                 .arg(static_cast<long long>(layout.canvasHeight)));
        const std::optional<int> percent = preview_.zoomPercent ? preview_.zoomPercent() : std::nullopt;
        zoomStatus_->setText(QString::number(percent.value_or(100)) + QLatin1Char('%'));
        noteStatus_->setText(QStringLiteral("Clean capture. Markup is hidden."));
        return;
    }
    QString size = canvas_->sizeDescription();
    size.replace(QStringLiteral("\u00D7"), QStringLiteral(" \u00D7 "))
        .replace(QStringLiteral("px"), QStringLiteral(" px"));
    sizeStatus_->setText(size);
    zoomStatus_->setText(QString::number(canvas_->zoomPercent()) + QLatin1Char('%'));
    noteStatus_->clear();
}

// The dot is filled with the colour at full opacity, while the label's hex comes from the colour
// as reported. With no colour, an invalid QColor empties the dot and the hint text returns.
void EditorWindowController::showHoverColor(const std::optional<RGBA>& color)
{
    if (color) {
        RGBA opaque = *color;
        opaque.a = 1;
        colorDot_->setFill(toQColor(opaque));
        colorLabel_->setText(QString::fromStdString(color->hexString()) + QStringLiteral(" \u00B7 Tab to copy"));
    } else {
        colorDot_->setFill(QColor());
        colorLabel_->setText(QStringLiteral("Hover for a color \u00B7 Tab to copy"));
    }
}

IconButton* EditorWindowController::makeMarkerButton(Tool marker)
{
    QPointer self(this);
    return iconButton(
        toQString(ToolInfo::symbol(marker)), QStringLiteral("Critique markers (1\u20134)"), kRailButton, [self] {
            if (self)
                self->showMarkerMenu();
        });
}

// Each item's icon is a badge drawn at the style's small-icon size and the window's pixel ratio,
// numbered with the document's next marker number. The current tool's item is checked, and
// choosing an item calls chooseTool with its raw tag.
std::unique_ptr<QMenu> EditorWindowController::markerMenu()
{
    auto menu = std::make_unique<QMenu>(window_.get());
    // Drawn as the canvas draws the marker it places, rather than an emoji: a desktop may have no
    // font with them, and would show a box.
    const int side = menu->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, menu.get());
    const double ratio = window_->devicePixelRatioF();
    for (Tool tool : { Tool::markerIssue, Tool::markerQuestion, Tool::markerLike, Tool::markerIdea }) {
        QAction* item = menu->addAction(toQString(ToolInfo::title(tool)) + QStringLiteral(" (")
            + toQString(ToolInfo::shortcut(tool)).toUpper() + QLatin1Char(')'));
        if (const std::optional<MarkerType> type = ToolInfo::markerType(tool))
            item->setIcon(QIcon(QPixmap::fromImage(
                AnnotationRenderer::markerBadge(*type, canvas_->document().nextMarkerNumber(), side, ratio))));
        item->setCheckable(true);
        item->setChecked(canvas_->tool() == tool);
        const int tag = ToolInfo::rawValue(tool);
        connect(item, &QAction::triggered, this, [this, tag] { chooseTool(tag); });
    }
    return menu;
}

void EditorWindowController::showMarkerMenu()
{
    // exec blocks until the menu closes, and the returned unique_ptr then frees the menu and its
    // actions. It opens at the button's bottom edge, 4 pixels past its right edge.
    markerMenu()->exec(markerButton_->mapToGlobal(QPoint(markerButton_->width() + 4, markerButton_->height())));
}

void EditorWindowController::zoomIn()
{
    // Each zoom command forwards to the zoom view and does nothing before that view exists.
    if (zoomView_)
        zoomView_->zoomIn();
}

void EditorWindowController::zoomOut()
{
    if (zoomView_)
        zoomView_->zoomOut();
}

void EditorWindowController::zoomToFit()
{
    if (zoomView_)
        zoomView_->setMode(ZoomView::Fit {});
}

void EditorWindowController::zoomTo100()
{
    // Factor 1 shows the capture at 100%.
    if (zoomView_)
        zoomView_->setMode(ZoomView::Factor { 1 });
}

} // namespace zorv
