/*
 * Opens every canvas test on a 400 × 300 capture at scale 2, with settings kept in a temporary
 * folder. open can rebuild the document and the view with another size, scale, state or image.
 * Gestures take image-pixel points and map them to the view through viewPoint, so tests can be
 * written in image coordinates. Every onChange call adds to a shared counter.
 */
#pragma once

// The canvas opened on a plain capture with its own settings file, and the pointer and key
// gestures the canvas tests drive it with.
#include "ZorvApp/editor/CanvasView.h"

#include "RenderProbes.h"
#include "ZorvApp/base/Settings.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace zorv {

class CanvasViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        Settings::useFile(QString::fromStdString((settingsFolder / "Zorvik.conf").string()));
        Settings::registerDefaults();
        open(QSize(400, 300), 2);
    }

    void open(QSize size, double scale, EditorState state = {}, QImage image = {})
    {
        // The old view goes before the document it was built on is replaced.
        canvas.reset();
        document = AnnotationDocument(state.annotations, state.canvas);
        if (image.isNull())
            image = test::plainImage(size.width(), size.height());
        canvas = std::make_unique<CanvasView>(Capture { image, scale, {} }, document, state);
        // Sizing the widget to the viewport's points keeps the image and its margin fully in view.
        canvas->resize(canvas->viewportPoints().toSize());
        // open never resets changes, so tests that reopen or need a fresh count zero it
        // themselves.
        canvas->onChange = [this] { ++changes; };
        canvas->show();
        canvas->activateWindow();
        canvas->setFocus();
    }

    QPoint view(Point p) const { return canvas->viewPoint(p).toPoint(); }

    void press(Point p, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mousePress(canvas.get(), Qt::LeftButton, modifiers, view(p));
    }
    // A move with the button held; QTest's own moves carry no modifiers.
    void moveHeld(Point p, Qt::KeyboardModifiers modifiers = {})
    {
        const QPointF at = canvas->viewPoint(p);
        QMouseEvent move(QEvent::MouseMove, at, canvas->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, modifiers);
        QApplication::sendEvent(canvas.get(), &move);
    }
    void release(Point p, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseRelease(canvas.get(), Qt::LeftButton, modifiers, view(p));
    }
    void drag(Point from, Point to, Qt::KeyboardModifiers modifiers = {})
    {
        press(from, modifiers);
        // The halfway move gives the canvas an intermediate pointer position between the press and
        // the end point.
        moveHeld({ (from.x + to.x) / 2, (from.y + to.y) / 2 }, modifiers);
        moveHeld(to, modifiers);
        release(to, modifiers);
    }
    void click(Point p, Qt::KeyboardModifiers modifiers = {})
    {
        press(p, modifiers);
        release(p, modifiers);
    }
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(canvas.get(), k, modifiers); }
    // The pointer over the view with no button held.
    void hoverAt(Point p)
    {
        const QPointF at = canvas->viewPoint(p);
        QMouseEvent move(QEvent::MouseMove, at, canvas->mapToGlobal(at), Qt::NoButton, Qt::NoButton, {});
        QApplication::sendEvent(canvas.get(), &move);
    }
    void doubleClick(Point p) { QTest::mouseDClick(canvas.get(), Qt::LeftButton, {}, view(p)); }

    const std::vector<Annotation>& items() const { return document.items(); }

    test::TempDir settingsFolder;
    AnnotationDocument document;
    std::unique_ptr<CanvasView> canvas;
    // Counts onChange calls since the fixture started, across reopens.
    int changes = 0;
};

} // namespace zorv
