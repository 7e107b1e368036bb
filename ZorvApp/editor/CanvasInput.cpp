// The pointer, keyboard and text-entry side of the canvas.
#include "ZorvApp/editor/CanvasView.h"

#include "ZorvApp/base/QtBridge.h"
#include "ZorvApp/kit/KeyNames.h"
#include "core/annotation/CanvasLimits.h"
#include "core/text/Text.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>

#include <cmath>
#include <numbers>

namespace zorv {

namespace {

// The colour new marks fall back to when the chosen one can't be used.
const RGBA kSystemRed { 1.0, 0.231, 0.188, 1 };

double distance(Point a, Point b)
{
    return std::hypot(b.x - a.x, b.y - a.y);
}

// The end of a line from `start` towards `p`, its direction snapped to a multiple of 45°.
Point snapped45(Point start, Point p)
{
    const double dx = p.x - start.x;
    const double dy = p.y - start.y;
    const double length = std::hypot(dx, dy);
    const double step = std::numbers::pi / 4;
    // Rounds the angle to the nearest multiple of 45° and keeps the length. For example, dx 10 and
    // dy 9 give about 42°, which snaps to 45°.
    const double angle = std::round(std::atan2(dy, dx) / step) * step;
    return { start.x + length * std::cos(angle), start.y + length * std::sin(angle) };
}

} // namespace

Annotation CanvasView::makeAnnotation(AnnotationKind kind, Point at) const
{
    // A fully transparent colour can't be seen, so new marks fall back to red. Stroke width and
    // the font size of 18 are in points, and base_.scale turns them into image units.
    const RGBA colour = color_.a > 0 ? color_ : kSystemRed;
    return Annotation::make(
        Uuid::generate(), kind, at, at, colour, strokePoints_ * base_.scale, 18 * base_.scale, {}, 0);
}

// Returns the index of the first handle within kHandleGrabPoints view points on both axes.
std::optional<int> CanvasView::handleIndex(const Annotation& mark, QPointF view) const
{
    const std::vector<Point> handles = mark.handles();
    for (std::size_t i = 0; i < handles.size(); ++i) {
        const QPointF at = viewPoint(handles[i]);
        if (std::abs(at.x() - view.x()) <= kHandleGrabPoints && std::abs(at.y() - view.y()) <= kHandleGrabPoints)
            return static_cast<int>(i);
    }
    return std::nullopt;
}

void CanvasView::pressWithSelectTool(QPointF view, Point at, bool shift)
{
    resizeHandle_.reset();
    // Without Shift, a handle of the only selected mark takes priority over hit-testing. It starts
    // a resize draft flagged with draftIsMove_.
    if (!shift && selected_.size() == 1) {
        const Uuid id = *selected_.begin();
        for (const Annotation& mark : document_->items())
            if (mark.id == id)
                if (const std::optional<int> handle = handleIndex(mark, view)) {
                    draft_ = mark;
                    draftIsMove_ = true;
                    resizeHandle_ = handle;
                    return;
                }
    }
    const std::optional<Uuid> hit = document_->hitTest(at, tolerance());
    if (shift) {
        if (!hit) {
            // Shift on empty space starts a marquee whose base is the current selection, so the
            // marquee adds to it.
            marquee_ = Marquee { at, at, selected_ };
            return;
        }
        std::unordered_set<Uuid> ids = selected_;
        // Shift on a mark toggles it: removed if it was selected, added otherwise.
        if (!ids.erase(*hit))
            ids.insert(*hit);
        setSelectedIDs(ids);
        return;
    }
    if (!hit) {
        setSelectedIDs({});
        marquee_ = Marquee { at, at, {} };
        return;
    }
    // Pressing an already selected mark keeps the whole selection, so a group can be dragged
    // together.
    if (!selected_.count(*hit))
        setSelectedIDs({ *hit });
    GroupMove move;
    // Snapshots every selected mark. Moves are applied to these originals, so each move step is
    // relative to the press and not to the previous step.
    for (const Annotation& mark : document_->items())
        if (selected_.count(mark.id))
            move.originals.push_back(mark);
    groupMove_ = std::move(move);
}

void CanvasView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Taking focus ends an open text entry, which makes its mark first.
    commitText();
    setFocus(Qt::MouseFocusReason);
    // While an arrow key is held for measuring, a click stamps the measurements instead of using
    // the tool, except in crop mode.
    if (!measureAxes_.empty() && tool_ != Tool::crop) {
        stampMeasurements();
        return;
    }
    const Point at = imagePoint(event->position());
    // Set for every tool. mouseMoveEvent and mouseReleaseEvent treat its presence as a gesture in
    // progress.
    dragStart_ = at;
    draftIsMove_ = false;
    const double s = base_.scale;
    switch (tool_) {
    case Tool::select:
        pressWithSelectTool(event->position(), at, event->modifiers() & Qt::ShiftModifier);
        break;
    case Tool::text:
        beginTextEntry(at, std::nullopt, std::nullopt);
        break;
    case Tool::counter: {
        Annotation counter = makeAnnotation(AnnotationKind::counter, at);
        // A counter is added to the document at once on press; dragging does not shape it.
        counter.number = document_->nextCounterNumber();
        counter.fontSize = 14 * s;
        document_->add(counter);
        changed();
        break;
    }
    case Tool::crop:
        pressInCrop(event->position(), at, false);
        break;
    case Tool::markerIssue:
    case Tool::markerQuestion:
    case Tool::markerLike:
    case Tool::markerIdea: {
        Annotation marker = makeAnnotation(AnnotationKind::marker, at);
        marker.marker = ToolInfo::markerType(tool_);
        marker.number = document_->nextMarkerNumber();
        marker.fontSize = 14 * s;
        // A marker takes the colour of its type, overriding the chosen colour.
        marker.color = zorv::color(*marker.marker);
        // The marker stays a draft until release, where releaseDraft turns it into a note entry.
        draft_ = marker;
        break;
    }
    default:
        if (const std::optional<AnnotationKind> kind = ToolInfo::kind(tool_)) {
            draft_ = makeAnnotation(*kind, at);
            if (*kind == AnnotationKind::callout)
                draft_->fontSize = 14 * s;
        }
        break;
    }
    update();
}

QRectF CanvasView::motionRect(const Annotation& mark) const
{
    // An empty rectangle results when CanvasLimits::drawable gives nothing to show.
    const std::optional<Annotation> shown = CanvasLimits::drawable(mark);
    if (!shown)
        return {};
    // Arrow heads, round caps and badge rims reach past the box; the selection outline,
    // handles and a region's label reach past it on screen.
    // Box sizes of text are estimates from its length, so texts get room for wide letters.
    const double reach = std::max(shown->lineWidth * 4 + 12, shown->fontSize)
        + 0.4 * shown->fontSize * static_cast<double>(shown->text.size());
    const Rect b = shown->bounds();
    return viewRect({ b.x - reach, b.y - reach, b.width + 2 * reach, b.height + 2 * reach })
        .adjusted(-12, -44, 180, 12);
}

// Builds the union of the screen areas of the draft and of the group-moved copies. Nothing is
// returned when the whole widget must be redrawn.
std::optional<QRegion> CanvasView::motionRegion() const
{
    std::vector<Annotation> moving;
    if (draft_)
        moving.push_back(*draft_);
    if (groupMove_)
        for (Annotation mark : groupMove_->originals) {
            mark.translate(groupMove_->dx, groupMove_->dy);
            moving.push_back(mark);
        }
    QRegion region;
    for (const Annotation& mark : moving) {
        // A spotlight dims everything around it.
        if (mark.kind == AnnotationKind::spotlight)
            return std::nullopt;
        region += motionRect(mark).toAlignedRect();
    }
    return region;
}

void CanvasView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double click applies a crop; everywhere else it is a second press.
    if (event->button() == Qt::LeftButton && tool_ == Tool::crop && measureAxes_.empty()) {
        // Open text is made into a mark first, matching what a single press does.
        commitText();
        dragStart_ = imagePoint(event->position());
        pressInCrop(event->position(), *dragStart_, true);
        update();
        return;
    }
    mousePressEvent(event);
}

void CanvasView::mouseMoveEvent(QMouseEvent* event)
{
    const Point p = imagePoint(event->position());
    hover(event->position());
    // Without the left button held, only the cursor follows the tool.
    if (!(event->buttons() & Qt::LeftButton)) {
        if (tool_ == Tool::crop)
            updateCropCursor(event->position());
        else
            setCursor(tool_ == Tool::text   ? Qt::IBeamCursor
                    : tool_ == Tool::select ? Qt::ArrowCursor
                                            : Qt::CrossCursor);
        return;
    }
    if (tool_ == Tool::crop) {
        // A crop drag needs an existing box; pressInCrop gives dragCrop its mode.
        if (cropRect_)
            dragCrop(p);
        return;
    }
    if (!dragStart_) {
        if (marquee_) {
            marquee_->end = p;
            update();
        }
        return;
    }
    // Drawing a mark or moving marks leaves the document, and so the canvas, as it is: only
    // what they covered before and cover now is drawn again.
    const std::optional<QRegion> before = marquee_ ? std::nullopt : motionRegion();
    if (groupMove_) {
        groupMove_->dx = p.x - dragStart_->x;
        groupMove_->dy = p.y - dragStart_->y;
    } else if (marquee_) {
        marquee_->end = p;
        std::unordered_set<Uuid> ids = marquee_->base;
        for (const Uuid& id : document_->ids(Rect::spanning(marquee_->start, p)))
            ids.insert(id);
        setSelectedIDs(ids);
    } else if (draft_ && draftIsMove_) {
        // Each step resizes the stored mark and not the previous draft, so the handle follows the
        // pointer from the original shape.
        for (const Annotation& mark : document_->items())
            if (mark.id == draft_->id && resizeHandle_)
                draft_ = mark.resized(*resizeHandle_, p);
    } else if (draft_) {
        switch (draft_->kind) {
        case AnnotationKind::marker:
            // The badge follows the pointer; the tip stays where the press was.
            draft_->start = p;
            draft_->end = *dragStart_;
            break;
        case AnnotationKind::arrow:
        case AnnotationKind::line:
            // Shift snaps only lines and arrows to 45° steps.
            draft_->end = (event->modifiers() & Qt::ShiftModifier) ? snapped45(draft_->start, p) : p;
            break;
        default:
            draft_->end = p;
            break;
        }
    }
    const std::optional<QRegion> after = before ? motionRegion() : std::nullopt;
    if (before && after)
        update(*before + *after);
    else
        update();
}

// A marker dragged past tolerance() gets its note at the badge with the tip at the far end. A
// marker click with the option gesture puts the note at the press with no tip. A plain click puts
// it 36 right and 40 up, in scaled points, with the tip at the press. Callouts follow the same
// choice with an offset of 30 and 60.
void CanvasView::releaseDraft(Point at, bool option)
{
    Annotation mark = *draft_;
    const double s = base_.scale;
    if (mark.kind == AnnotationKind::marker) {
        const Point press = *dragStart_;
        if (distance(mark.start, mark.end) >= tolerance())
            beginTextEntry(mark.start, mark.marker, mark.end);
        else if (option)
            beginTextEntry(press, mark.marker, std::nullopt);
        else
            beginTextEntry({ press.x + 36 * s, press.y - 40 * s }, mark.marker, press);
        return;
    }
    if (mark.kind == AnnotationKind::callout) {
        Point bubble = at;
        if (distance(*dragStart_, at) < tolerance())
            bubble = option ? *dragStart_ : Point { dragStart_->x + 30 * s, dragStart_->y - 60 * s };
        beginTextEntry(bubble, std::nullopt, *dragStart_);
        return;
    }
    const Rect bounds = mark.bounds();
    // A mark is dropped only when both sides are under 3 image units. A 2 × 50 line is kept.
    if (bounds.width < 3 && bounds.height < 3)
        return;
    document_->add(mark);
    changed();
}

void CanvasView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const Point at = imagePoint(event->position());
    if (tool_ == Tool::crop) {
        // Ending a crop drag keeps the box; only Return, a double click or the crop commands
        // finish it.
        cropDrag_.reset();
        dragStart_.reset();
        update();
        return;
    }
    if (dragStart_) {
        if (groupMove_) {
            // A group press without movement writes nothing and raises no change.
            if (groupMove_->dx != 0 || groupMove_->dy != 0) {
                std::vector<Annotation> moved = groupMove_->originals;
                for (Annotation& mark : moved)
                    mark.translate(groupMove_->dx, groupMove_->dy);
                document_->replace(moved);
                changed();
            }
        } else if (draft_ && draftIsMove_) {
            for (const Annotation& stored : document_->items())
                if (stored.id == draft_->id) {
                    // A handle press that ended where it started leaves the document unchanged.
                    if (stored.start != draft_->start || stored.end != draft_->end) {
                        document_->replace(*draft_);
                        changed();
                    }
                    break;
                }
        } else if (draft_) {
            releaseDraft(at, KeyNames::altGesture(event->modifiers()));
        }
    }
    // Every gesture's state is cleared after each left-button release, whichever branch ran.
    draft_.reset();
    dragStart_.reset();
    resizeHandle_.reset();
    groupMove_.reset();
    marquee_.reset();
    draftIsMove_ = false;
    update();
}

namespace {

std::optional<CanvasView::Axis> measureAxis(int key)
{
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
        return CanvasView::Axis::horizontal;
    case Qt::Key_Up:
    case Qt::Key_Down:
        return CanvasView::Axis::vertical;
    default:
        return std::nullopt;
    }
}

} // namespace

bool CanvasView::event(QEvent* event)
{
    // Tab copies the hovered colour instead of moving the focus on.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Tab) {
        keyPressEvent(static_cast<QKeyEvent*>(event));
        return true;
    }
    return QWidget::event(event);
}

void CanvasView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Tab) {
        copyHoverColor();
        return;
    }
    // Held arrow keys add a measuring axis. They are checked before crop keys and tool shortcuts,
    // so arrows never reach those.
    if (const std::optional<Axis> axis = measureAxis(event->key())) {
        measureAxes_.insert(*axis);
        update();
        return;
    }
    // During a crop, Return and Escape act on the crop before Escape's usual deselect.
    if (cropRect_) {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            applyCrop();
            return;
        case Qt::Key_Escape:
            cancelCrop();
            return;
        default:
            break;
        }
    }
    const bool command = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    const QString typed = event->text();
    // Only a single typed character without Control or Meta counts as a shortcut. It is
    // lowercased, so a Shift+letter picks the same tool.
    if (!command && typed.size() == 1)
        if (const std::optional<Tool> tool = ToolInfo::forShortcut(typed.at(0).toLower().unicode())) {
            setTool(*tool);
            return;
        }
    switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        deleteSelection();
        return;
    case Qt::Key_Escape:
        // The first Escape clears the selection; only with nothing selected does it reach
        // onEscape.
        if (!selected_.empty())
            setSelectedIDs({});
        else if (onEscape)
            onEscape();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void CanvasView::keyReleaseEvent(QKeyEvent* event)
{
    const std::optional<Axis> axis = measureAxis(event->key());
    if (!axis) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    // A held key repeats as release and press pairs; only the real release lets go.
    if (event->isAutoRepeat())
        return;
    measureAxes_.erase(*axis);
    update();
}

// Key releases sent while the widget has no focus would be missed, so the held axes are dropped
// here.
void CanvasView::focusOutEvent(QFocusEvent* event)
{
    if (!measureAxes_.empty()) {
        measureAxes_.clear();
        update();
    }
    QWidget::focusOutEvent(event);
}

// --- text, callout and note entry -----------------------------------------------------------

void CanvasView::beginTextEntry(Point at, std::optional<MarkerType> marker, std::optional<Point> tip)
{
    // Closes any earlier entry first, so only one text field exists at a time.
    commitText();
    const double s = base_.scale;
    Annotation typed;
    if (marker) {
        typed = makeAnnotation(AnnotationKind::marker, at);
        typed.marker = marker;
        typed.number = document_->nextMarkerNumber();
        typed.fontSize = 14 * s;
        typed.color = zorv::color(*marker);
        // A marker without a tip points at its own badge position.
        typed.end = tip.value_or(at);
    } else if (tip) {
        // A callout's start is the tip and its end is where the bubble sits.
        typed = makeAnnotation(AnnotationKind::callout, *tip);
        typed.end = at;
        typed.fontSize = 14 * s;
    } else {
        typed = makeAnnotation(AnnotationKind::text, at);
    }
    // Read before typed_ is set, so typingChanged can tell whether the mark being typed grew the
    // canvas.
    const Rect before = effectiveCanvas();
    typed_ = typed;

    // The canvas draws the mark being typed as it will be made, caret and selection included;
    // the field only takes the keys, and shows its hint while empty.
    auto* field = new QLineEdit(this);
    field->setFrame(false);
    field->setMaxLength(kMaxTextLength);
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    if (marker)
        field->setPlaceholderText(QString::fromUtf8(label(*marker)) + QStringLiteral(" note…"));
    else if (tip)
        field->setPlaceholderText(AnnotationRenderer::calloutHint());
    else
        field->setPlaceholderText(QStringLiteral("Type…"));
    // Its own text, caret and selection are hidden through the palette: a style sheet's colour
    // would hide the hint with them.
    QColor hint = toQColor(typedInk());
    hint.setAlphaF(0.6F);
    QPalette palette = field->palette();
    for (const QPalette::ColorRole role :
        { QPalette::Base, QPalette::Text, QPalette::Highlight, QPalette::HighlightedText })
        palette.setColor(role, Qt::transparent);
    palette.setColor(QPalette::PlaceholderText, hint);
    field->setPalette(palette);
    field->setStyleSheet(QStringLiteral("QLineEdit { border: none; padding: 0; background: transparent; }"));
    // The filter catches grapheme-aware editing keys and the field's focus loss.
    field->installEventFilter(this);
    // Return ends the entry here; a focus loss ends it in eventFilter, which knows its reason.
    connect(field, &QLineEdit::returnPressed, this, &CanvasView::commitText);
    connect(field, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!typed_)
            return;
        // Read before the text changes so the comparison in typingChanged sees the growth.
        const Rect grown = effectiveCanvas();
        typed_->text = text.toStdString();
        typingChanged(grown);
    });
    connect(field, &QLineEdit::cursorPositionChanged, this, qOverload<>(&QWidget::update));
    connect(field, &QLineEdit::selectionChanged, this, qOverload<>(&QWidget::update));
    textField_ = field;
    // The first call places the field and reports a canvas change made by an empty mark.
    typingChanged(before);
    field->show();
    field->setFocus(Qt::OtherFocusReason);
}

RGBA CanvasView::typedInk() const
{
    if (!typed_)
        return color_;
    // Text is inked in its own colour; other kinds use the label colour derived from it.
    return typed_->kind == AnnotationKind::text ? typed_->color : AnnotationRenderer::labelColor(typed_->color);
}

std::optional<Annotation> CanvasView::typedMarkToKeep() const
{
    // An entry ended empty leaves nothing, except a marker's badge.
    if (!typed_ || (typed_->text.empty() && typed_->kind != AnnotationKind::marker))
        return std::nullopt;
    return typed_;
}

// Callbacks run only when the effective canvas changed; the field is repositioned and repainted in
// every case.
void CanvasView::typingChanged(const Rect& canvasBefore)
{
    // A mark typed across the canvas's edge grows it while typing, as it will once made.
    if (effectiveCanvas() != canvasBefore) {
        if (onCanvasChange)
            onCanvasChange();
        if (onMetricsChange)
            onMetricsChange();
    }
    placeTextField();
    update();
}

void CanvasView::placeTextField()
{
    if (!textField_ || !typed_)
        return;
    const std::optional<AnnotationRenderer::TextPlacement> at = AnnotationRenderer::textPlacement(*typed_);
    if (!at)
        return;
    // The field's font is scaled by factor() so its letters line up with the ones drawn on the
    // canvas.
    const double k = factor();
    QFont font = at->font;
    // Never below one pixel, even at tiny zoom.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(at->font.pixelSize() * k))));
    textField_->setFont(font);
    const QFontMetricsF metrics(font);
    const QString shown = textField_->text().isEmpty() ? textField_->placeholderText() : textField_->text();
    // QLineEdit keeps its text this far inside its edges.
    const QPointF inset(2, 1);
    // Measures the placeholder while the field is empty. It adds one average character so the
    // caret fits after the last letter.
    const double width = metrics.horizontalAdvance(shown) + 2 * inset.x() + metrics.averageCharWidth();
    const double height = metrics.height() + 2 * inset.y();
    const bool noteOnLeft = typed_->kind == AnnotationKind::marker && typed_->markerNoteOnLeft();
    textField_->setAlignment((noteOnLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
    QPointF topLeft = viewPoint({ at->topLeft.x(), at->topLeft.y() }) - inset;
    if (noteOnLeft)
        topLeft.rx() += metrics.horizontalAdvance(textField_->text()) + 2 * inset.x() - width;
    textField_->setGeometry(QRectF(topLeft, QSizeF(width, height)).toAlignedRect());
}

void CanvasView::drawTyping(QPainter& painter)
{
    if (!textField_ || !typed_)
        return;
    const std::optional<AnnotationRenderer::TextPlacement> at = AnnotationRenderer::textPlacement(*typed_);
    if (!at)
        return;
    // Lays out in unscaled font units; every x and height is then multiplied by factor().
    QTextLayout layout(textField_->text(), at->font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid())
        return;
    const double k = factor();
    const QPointF origin = viewPoint({ at->topLeft.x(), at->topLeft.y() });
    const double height = line.height() * k;
    if (textField_->hasSelectedText()) {
        const double from = line.cursorToX(textField_->selectionStart());
        const double to = line.cursorToX(textField_->selectionEnd());
        QColor fill = palette().color(QPalette::Highlight);
        fill.setAlphaF(0.35F);
        painter.fillRect(
            QRectF(origin.x() + std::min(from, to) * k, origin.y(), std::abs(to - from) * k, height), fill);
    }
    const double x = origin.x() + line.cursorToX(textField_->cursorPosition()) * k;
    // The caret is at least 1.5 view points wide, or 8% of the scaled font size. A font of 14 at
    // factor 2 gives 2.24.
    const double width = std::max(1.5, 0.08 * at->font.pixelSize() * k);
    painter.fillRect(QRectF(x - width / 2, origin.y(), width, height), toQColor(typedInk()));
}

void CanvasView::commitText()
{
    if (!textField_ || !typed_)
        return;
    // Taken before closeTextField clears typed_.
    std::optional<Annotation> made = typedMarkToKeep();
    const Rect before = effectiveCanvas();
    closeTextField();
    if (!made) {
        // An entry that leaves nothing still reports a canvas that shrinks back from growth made
        // while typing.
        typingChanged(before);
        return;
    }
    if (made->kind == AnnotationKind::marker)
        made->number = document_->nextMarkerNumber();
    document_->add(*made);
    changed();
    update();
}

void CanvasView::cancelText()
{
    if (!textField_)
        return;
    const Rect before = effectiveCanvas();
    closeTextField();
    typingChanged(before);
}

void CanvasView::closeTextField()
{
    QLineEdit* field = textField_;
    // textField_ is cleared before the field is hidden. The focus loss that hiding sends then no
    // longer matches in eventFilter and doesn't commit again. Deletion waits for the event loop,
    // so this can run from inside the field's own returnPressed signal.
    textField_ = nullptr;
    typed_.reset();
    if (field) {
        field->disconnect(this);
        field->removeEventFilter(this);
        field->hide();
        field->deleteLater();
    }
    setFocus(Qt::OtherFocusReason);
}

// Handles only plain Backspace and Delete and plain or Shift Left and Right; any other key returns
// false and is left to QLineEdit.
bool CanvasView::textFieldKey(QKeyEvent* event)
{
    QLineEdit* field = textField_;
    if (event->key() == Qt::Key_Escape) {
        cancelText();
        return true;
    }
    // The keypad flag is ignored, so keypad arrows count as plain.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::KeypadModifier);
    const bool plain = mods == Qt::NoModifier;
    const bool shift = mods == Qt::ShiftModifier;
    const int key = event->key();
    if (!((key == Qt::Key_Backspace || key == Qt::Key_Delete) && plain)
        && !((key == Qt::Key_Left || key == Qt::Key_Right) && (plain || shift)))
        return false;
    // Steps go by whole user-perceived characters: an emoji sequence or a letter with its
    // accents is deleted and crossed as one.
    const QString text = field->text();
    const std::u16string_view units(
        reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
    const auto cursor = static_cast<std::size_t>(field->cursorPosition());
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
        if (field->hasSelectedText()) {
            field->del();
            return true;
        }
        // An "e" followed by a combining accent (two UTF-16 units) with the cursor at 2 gives 0…2
        // for Backspace, and both units are removed.
        const std::size_t from = key == Qt::Key_Backspace ? text::previousGraphemeBoundary(units, cursor) : cursor;
        const std::size_t to = key == Qt::Key_Backspace ? cursor : text::nextGraphemeBoundary(units, cursor);
        // At either end of the text the key is consumed and nothing changes.
        if (from == to)
            return true;
        field->setSelection(static_cast<int>(from), static_cast<int>(to - from));
        field->del();
        return true;
    }
    // A plain arrow with a selection collapses it to the side of that arrow.
    if (plain && field->hasSelectedText()) {
        const int start = field->selectionStart();
        const int end = field->selectionEnd();
        field->setCursorPosition(key == Qt::Key_Left ? start : end);
        return true;
    }
    const std::size_t target = key == Qt::Key_Left ? text::previousGraphemeBoundary(units, cursor)
                                                   : text::nextGraphemeBoundary(units, cursor);
    if (shift) {
        int anchor = static_cast<int>(cursor);
        if (field->hasSelectedText())
            anchor = field->selectionStart() == anchor ? field->selectionEnd() : field->selectionStart();
        field->setSelection(anchor, static_cast<int>(target) - anchor);
    } else {
        field->setCursorPosition(static_cast<int>(target));
    }
    return true;
}

bool CanvasView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == textField_ && event->type() == QEvent::KeyPress && textFieldKey(static_cast<QKeyEvent*>(event)))
        return true;
    if (watched == textField_ && event->type() == QEvent::FocusOut) {
        // A menu or popup borrows the keyboard and gives it back, so opening one is not the end of
        // typing: Edit › Cut, Copy and Paste must still find the field and its selection.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Any other focus loss, such as clicking the canvas, ends the entry and makes the mark.
        if (reason != Qt::PopupFocusReason && reason != Qt::MenuBarFocusReason)
            commitText();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace zorv
