/*
 * Fills a stack, a queue and a keyed collection with a few values and compares their listings,
 * counts and error numbers. The tests build their own containers, so they can run in any order.
 * errorOf runs a lambda and hands back the number of the error it raised, which lets a test go on
 * after a failing call and check that the container still holds what it should.
 */
#include "kxTestFixture.h"

#include "clsQueue.h"
#include "clsStack.h"
#include "colMemory.h"
#include "kxError.h"

using namespace kx;
using kx::test::errorOf;

TEST(Containers, StackIsLastInFirstOut) {
    clsStack s;
    for (int i : {1, 2, 3})
        s.Push(i);
    EXPECT_EQ(s.List().toString(), "1\r\n2\r\n3\r\n");
    EXPECT_EQ(s.Top().toInt(), 3);
    EXPECT_EQ(s.Pop().toInt(), 3);
    EXPECT_EQ(s.Count().toInt(), 2);
    s.Push(QStringLiteral("x"));
    s.Push(2.5);
    EXPECT_EQ(s.List().toString(), "1\r\n2\r\nx\r\n2.5\r\n");
    s.Clear();
    EXPECT_EQ(s.Count().toInt(), 0);
    EXPECT_EQ(s.List().toString(), "");
    // Pop and Top on an empty stack both raise 5, and the push that follows shows that the failed
    // calls did not upset the count.
    EXPECT_EQ(errorOf([&] { s.Pop(); }), 5);
    EXPECT_EQ(errorOf([&] { s.Top(); }), 5);
    s.Push(7);
    EXPECT_EQ(s.Pop().toInt(), 7);
    EXPECT_EQ(s.Count().toInt(), 0);
}

TEST(Containers, QueueIsFirstInFirstOut) {
    clsQueue q;
    for (int i : {1, 2, 3})
        q.QueueIn(i);
    EXPECT_EQ(q.List().toString(), "1\r\n2\r\n3\r\n");
    EXPECT_EQ(q.Top().toInt(), 1);
    EXPECT_EQ(q.QueueOut().toInt(), 1);
    EXPECT_EQ(q.Count().toInt(), 2);
    q.Clear();
    EXPECT_EQ(errorOf([&] { q.QueueOut(); }), 5);
    EXPECT_EQ(q.Count().toInt(), 0);
}

TEST(Containers, ListOfAnObjectIsATypeMismatch) {
    clsStack s;
    QObject o;
    s.Push(QVariant::fromValue(&o));
    EXPECT_EQ(errorOf([&] { s.List(); }), 13);
    EXPECT_EQ(s.Count().toInt(), 1);
}

TEST(Containers, MemoryCollectionByPositionAndKey) {
    colMemory c;
    clsMemory *a = c.Add("first");
    c.Add("second", "k2");
    c.Add("third", "");
    EXPECT_EQ(c.Count(), 3);
    EXPECT_EQ(c.Item(1), a);
    EXPECT_EQ(c.Item(QStringLiteral("K2"))->Content(), "second");
    EXPECT_EQ(errorOf([&] { c.Add("again", "k2"); }), 457);
    EXPECT_EQ(errorOf([&] { c.Item(4); }), 5);
    EXPECT_EQ(errorOf([&] { c.Item(QStringLiteral("nokey")); }), 5);
    c.Remove(QStringLiteral("k2"));
    EXPECT_EQ(c.Count(), 2);
    // Positions start at 1 and close up after a removal, so "third" moves from 3 to 2.
    EXPECT_EQ(c.Item(2)->Content(), "third");
    QStringList contents;
    for (clsMemory *m : c.NewEnum())
        contents << m->Content();
    EXPECT_EQ(contents, QStringList({"first", "third"}));
}
