// The table of assigned LIN identifiers: look-ups by command and ROM pointer
// (broadcast entries for every address, the latest assignment winning),
// update in place, the entry text, and the errors of Add, Item and Remove.
#include "QtPrinters.h"
#include "colM801AssignedIds.h"
#include "kxTestFixture.h"

#include <QSignalSpy>

using kxgui::clsM801AssignedId;
using kxgui::colM801AssignedIds;

class AssignedIdsTest : public kx::test::KxTest {
protected:
    colM801AssignedIds ids;
};

TEST_F(AssignedIdsTest, EmptyTableFindsNothing) {
    EXPECT_EQ(ids.GetIdOfCmd(0x80, 5), -1);
    EXPECT_EQ(ids.GetIdOfROMptr(0, 5), -1);
    EXPECT_EQ(ids.Count(), 0);
    EXPECT_EQ(ids.List(), QString());
    EXPECT_FALSE(ids.IdIsAssigned(0));
}

TEST_F(AssignedIdsTest, LookUpsByAddressBroadcastAndLatestAssignment) {
    QSignalSpy added(&ids, &colM801AssignedIds::NewIdAssigned);
    ASSERT_NE(ids.Add(0x1F, 0x05, 1, 0, 0, QStringLiteral("General purp. 2bytes")), nullptr);
    ASSERT_NE(ids.Add(0x11, 0x0A, 0, 0x8C, 5, QStringLiteral("SetPosShort 1 motor")), nullptr);
    EXPECT_EQ(added.count(), 2);
    EXPECT_EQ(added.first().at(0).toInt(), 0x1F);

    // A broadcast entry serves every address.
    EXPECT_EQ(ids.GetIdOfROMptr(0, 0x05), 0x1F);
    EXPECT_EQ(ids.GetIdOfROMptr(0, 0x33), 0x1F);
    EXPECT_EQ(ids.GetIdOfCmd(0, 0x7F), 0x1F);
    // An addressed one only its address.
    EXPECT_EQ(ids.GetIdOfROMptr(5, 0x0A), 0x11);
    EXPECT_EQ(ids.GetIdOfCmd(0x8C, 0x0A), 0x11);
    EXPECT_EQ(ids.GetIdOfCmd(0x8C, 0x0B), -1);
    EXPECT_EQ(ids.GetIdOfCmd(0x8C + 256, 0x0A), -1);

    // A later identifier for the same ROM pointer at the same address wins:
    // the chip took it in place of the first.
    ids.Add(0x01, 0x0A, 0, 0x8C, 5, QStringLiteral("SetPosShort 1 motor"));
    EXPECT_EQ(ids.GetIdOfROMptr(5, 0x0A), 0x01);
    EXPECT_EQ(ids.GetIdOfCmd(0x8C, 0x0A), 0x01);
    // The first is assigned again: it is the latest now.
    ids.Add(0x11, 0x0A, 0, 0x8C, 5, QStringLiteral("SetPosShort 1 motor"));
    EXPECT_EQ(ids.GetIdOfROMptr(5, 0x0A), 0x11);
    // Assigned again to another ROM pointer, it is no longer found for the first.
    added.clear();
    EXPECT_EQ(ids.Add(0x11, 0x0A, 0, 0x83, 3, QStringLiteral("GetStatus")), nullptr);
    EXPECT_EQ(added.count(), 0);
    EXPECT_EQ(ids.GetIdOfROMptr(5, 0x0A), 0x01);
    EXPECT_EQ(ids.GetIdOfCmd(0x83, 0x0A), 0x11);
    // Updated in place: its position is kept.
    ASSERT_EQ(ids.Count(), 3);
    EXPECT_EQ(ids.Item(2)->Id(), 0x11);
    EXPECT_EQ(ids.Item(2)->ROMptr(), 3);
    EXPECT_EQ(ids.Item(QStringLiteral("17"))->Description(), QStringLiteral("GetStatus"));
    EXPECT_TRUE(ids.IdIsAssigned(0x11));
    EXPECT_FALSE(ids.IdIsAssigned(0x12));
}

TEST_F(AssignedIdsTest, EntryTextAndTableList) {
    ids.Add(0x1F, 0x05, 0, 0, 0, QStringLiteral("General purp. 2bytes"));
    ids.Add(0x25, 0x7F, 1, 0, 8, QStringLiteral("Preparation frame"));
    EXPECT_EQ(ids.Item(1)->List(), QStringLiteral("Id=1Fh; Adr=05h; Broad=0h; Cmd=00h; ROMptr=00h 'General purp. 2bytes"));
    EXPECT_EQ(ids.Item(2)->List(), QStringLiteral("Id=25h; Adr=7Fh; Broad=1h; Cmd=00h; ROMptr=08h 'Preparation frame"));
    EXPECT_EQ(ids.List(), ids.Item(1)->List() + "\r\n" + ids.Item(2)->List() + "\r\n");
    const QList<clsM801AssignedId *> all = ids.NewEnum();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all.at(1)->Id(), 0x25);
}

TEST_F(AssignedIdsTest, BadArgumentsRecordNothing) {
    // A value outside a byte: error 6, nothing recorded, no event.
    QSignalSpy added(&ids, &colM801AssignedIds::NewIdAssigned);
    const struct {
        qint32 id, adr, broad, cmd, rom;
    } cases[] = {{256, 5, 0, 0, 0}, {-1, 5, 0, 0, 0}, {1, 300, 0, 0, 0}, {1, 5, 0, 0x180, 0}, {1, 5, 0, 0, -2}};
    for (const auto &c : cases)
        EXPECT_EQ(kx::test::errorOf([&] { ids.Add(c.id, c.adr, c.broad, c.cmd, c.rom, QString()); }), 6);
    EXPECT_EQ(ids.Count(), 0);
    EXPECT_EQ(added.count(), 0);

    ids.Add(0x1F, 0x05, 0, 0, 0, QStringLiteral("General purp. 2bytes"));
    // Item of a missing entry: the box, and nothing.
    EXPECT_EQ(ids.Item(2), nullptr);
    EXPECT_EQ(ids.Item(QStringLiteral("30")), nullptr);
    EXPECT_EQ(prompter.msgBoxTexts(),
              QStringList({"Device 2\r\ndoesn't exist", "Device 30\r\ndoesn't exist"}));
    // Remove of a missing entry: error 5, no event.
    QSignalSpy removed(&ids, &colM801AssignedIds::AssignedIdRemoved);
    EXPECT_EQ(kx::test::errorOf([&] { ids.Remove(QStringLiteral("30")); }), 5);
    EXPECT_EQ(kx::test::errorOf([&] { ids.Remove(0); }), 5);
    EXPECT_EQ(removed.count(), 0);
    ids.Remove(QStringLiteral("31"));
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.first().at(0).toInt(), 31);
    EXPECT_EQ(ids.Count(), 0);
}
