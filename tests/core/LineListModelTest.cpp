#include "kxTestFixture.h"

#include "kxLineListModel.h"

#include <QSignalSpy>
#include <QTest>

using namespace kx;

class LineListModelTest : public test::KxTest {};

TEST_F(LineListModelTest, AppendsAreCurrentAtOnceAndReachTheViewInOneFlush) {
    LineListModel model;
    LineListView view;
    view.setLineModel(&model);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    for (int i = 0; i < 1000; ++i)
        model.append(QString::number(i));
    EXPECT_EQ(model.count(), 1000);
    EXPECT_EQ(model.line(999), "999");
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return model.rowCount() == 1000; }, 2000));
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(view.currentRow(), 999);
}

TEST_F(LineListModelTest, CapDropsOldestLinesAcrossFlushes) {
    LineListModel model;
    model.setCap(5);
    for (int i = 0; i < 4; ++i)
        model.append(QString::number(i));
    model.flush();
    for (int i = 4; i < 12; ++i)
        model.append(QString::number(i));
    EXPECT_EQ(model.lines(), QStringList({"7", "8", "9", "10", "11"}));
    // Before the flush the view still sees its four old rows, now gone.
    EXPECT_EQ(model.rowCount(), 4);
    model.flush();
    ASSERT_EQ(model.rowCount(), 5);
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(model.data(model.index(r)).toString(), QString::number(7 + r));
}

TEST_F(LineListModelTest, EditsInTheMiddleFlushFirst) {
    LineListModel model;
    model.appendLines({"a", "b", "c"});
    model.insert(1, "x");
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.lines(), QStringList({"a", "x", "b", "c"}));
    model.removeAt(0);
    model.setLine(0, "y");
    EXPECT_EQ(model.data(model.index(0)).toString(), "y");
    model.clear();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(model.isEmpty());
}

TEST_F(LineListModelTest, LongListsReachTheViewsLessOften) {
    // A view lays out every row again on each flush: the longer the list, the
    // longer appends wait, from 60 flushes a second down to 20.
    const struct {
        int lines;
        int intervalMs;
    } cases[] = {{0, 16}, {8000, 16}, {8999, 17}, {16000, 32}, {25000, 50}, {100000, 50}};
    for (const auto &c : cases) {
        LineListModel model;
        QStringList lines;
        for (int i = 0; i < c.lines; ++i)
            lines << QString::number(i);
        model.setLines(lines);
        EXPECT_EQ(model.flushInterval(), c.intervalMs) << c.lines << " lines";
    }
    // However long the list, appends still reach its view.
    LineListModel model;
    LineListView view;
    view.setLineModel(&model);
    QStringList lines;
    for (int i = 0; i < 30000; ++i)
        lines << QString::number(i);
    model.setLines(lines);
    model.append("last");
    EXPECT_TRUE(QTest::qWaitFor([&] { return model.rowCount() == 30001; }, 2000));
    EXPECT_EQ(view.currentRow(), 30000);
}

TEST_F(LineListModelTest, ABurstReachesTheViewsLessOftenUntilItEnds) {
    LineListModel model;
    LineListView view;
    view.setLineModel(&model);
    const auto appendBurst = [&model](int lines) {
        for (int i = 0; i < lines; ++i)
            model.append(QString::number(model.count()));
    };
    // Lines that come a few at a time reach the views 60 times a second.
    appendBurst(99);
    model.flush();
    EXPECT_EQ(model.flushInterval(), 16);
    // A flush that finds a hundred new rows or more slows the next ones down.
    appendBurst(100);
    model.flush();
    EXPECT_EQ(model.flushInterval(), 50);
    // The burst still reaches the view, and the newest line is shown.
    appendBurst(500);
    EXPECT_TRUE(QTest::qWaitFor([&] { return model.rowCount() == 699; }, 2000));
    EXPECT_EQ(view.currentRow(), 698);
    // Once the lines come a few at a time again, so do the flushes.
    appendBurst(1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return model.rowCount() == 700; }, 2000));
    EXPECT_EQ(model.flushInterval(), 16);
    EXPECT_EQ(view.currentRow(), 699);
}
