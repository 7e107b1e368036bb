#include "ZorvApp/kit/Glass.h"
#include "platform/x11/X11Session.h"
#include "support/TestEnvironment.h"

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// The private X session has no compositor: a translucent panel would show black corners, so a
// glass surface that fills its window cuts the window to its rounded shape instead.
TEST(GlassOnX11, APanelWithoutACompositorIsCutToItsRoundedShape)
{
    ASSERT_FALSE(X11Session::compositing());
    QWidget panel(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    panel.setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(&panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* content = new QLabel(QStringLiteral("Copied to clipboard"));
    content->setMinimumSize(200, 80);
    layout->addWidget(Glass::surface(content, 24.0));
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel, test::kPatience));

    const QRegion mask = panel.mask();
    ASSERT_FALSE(mask.isEmpty());
    EXPECT_FALSE(mask.contains(QPoint(1, 1)));
    EXPECT_FALSE(mask.contains(QPoint(panel.width() - 2, panel.height() - 2)));
    EXPECT_TRUE(mask.contains(panel.rect().center()));
    EXPECT_TRUE(mask.contains(QPoint(panel.width() / 2, 1)));

    // A surface inside a larger window leaves that window alone.
    QWidget window;
    auto* inner = new QVBoxLayout(&window);
    inner->setContentsMargins(20, 20, 20, 20);
    inner->addWidget(Glass::surface(new QLabel(QStringLiteral("inside")), 12.0));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, test::kPatience));
    EXPECT_TRUE(window.mask().isEmpty());
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
