#pragma once
// The text viewer shown with more lines than it shows at once, for the wheel
// over its text.
#include "core/windows/frmDisplay.h"
#include "kxFocusByClick.h"
#include "kxTestFixture.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <functional>

namespace kx::test {

class TextViewerWheelRig : public KxTest {
protected:
    void SetUp() override { viewer = new frmDisplay; }
    void TearDown() override { delete viewer.data(); }

    // The text scrolls under a turn of the wheel and keeps what it shows.
    void expectTheTextScrolls(const std::function<void(QWidget *, int)> &turn) {
        QStringList lines;
        for (int i = 0; i < 300; ++i)
            lines << QStringLiteral("line %1").arg(i);
        viewer->setContent(lines.join(QStringLiteral("\r\n")));
        viewer->show();
        QPlainTextEdit *text = viewer->txtMessage();
        ASSERT_NO_FATAL_FAILURE(workIn(text));
        QScrollBar *bar = text->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 0);
        bar->setValue(0);
        turn(text->viewport(), 2);
        EXPECT_GT(bar->value(), 0);
        EXPECT_EQ(viewer->Content(), lines.join(QStringLiteral("\r\n")));
    }

    QPointer<frmDisplay> viewer;
};

} // namespace kx::test
