// The device rack: adding and removing devices, look-ups, the manual add and
// remove, and the events it raises for its devices.
#include "DeviceTestSupport.h"

#include "kxTwips.h"

#include <QCloseEvent>

using namespace kx;

// Drives the rack through its public calls and checks what comes out on three sides: the host,
// which counts list changes and records events as text; the prompter, which supplies scripted
// answers and keeps the prompts and message boxes; and the devices with their panels. Removal has
// two stages that run through many of these tests: the device leaves the rack's list at once,
// while the object itself goes only when endDeferred() runs. A test must therefore call
// endDeferred() before it expects a pointer to be null.
class RackTest : public test::DeviceTest {};

// An empty ID is refused quietly, with a null result and no list change. A duplicate raises
// errKeyInUse instead, and IDs compare without regard to case, so "v1" collides with "V1". Numeric
// look-up counts from 1.
TEST_F(RackTest, AddAndItsRefusals) {
    EXPECT_EQ(add(""), nullptr);
    EXPECT_EQ(host.listChanged, 0);
    ASSERT_NE(add("V1"), nullptr);
    EXPECT_EQ(host.listChanged, 1);
    QPointer<clsDevice> first = rack.Item("V1");
    EXPECT_EQ(test::errorOf([&] { add("v1"); }), errKeyInUse);
    processEvents();
    EXPECT_EQ(rack.Count(), 1);
    EXPECT_EQ(host.listChanged, 1);
    EXPECT_EQ(rack.Item("v1"), first.data());
    EXPECT_EQ(rack.Item(1), first.data());
}

// Exists is the silent check. Item tells the user in a message box before it returns null, for an
// ID and for a position alike.
TEST_F(RackTest, ItemOfAMissingDeviceAsksAndExistsDoesNot) {
    EXPECT_FALSE(rack.Exists("X"));
    EXPECT_TRUE(prompter.asked().isEmpty());
    EXPECT_EQ(rack.Item("X"), nullptr);
    EXPECT_EQ(prompter.msgBoxTexts(), QStringList{"Device X\r\ndoesn't exist"});
    EXPECT_EQ(rack.Item(3), nullptr);
    EXPECT_EQ(prompter.msgBoxTexts().last(), "Device 3\r\ndoesn't exist");
}

TEST_F(RackTest, RemoveTakesTheDeviceOutAtOnceAndEndsItLater) {
    // QPointer turns null when its object is destroyed, which is how the test sees the deferred
    // end of both device and panel.
    QPointer<clsDevice> d = add("V1");
    QPointer<QWidget> panel = d->Form();
    host.listChanged = 0;
    rack.Remove("V1");
    EXPECT_EQ(rack.Count(), 0);
    EXPECT_EQ(host.listChanged, 1);
    EXPECT_FALSE(rack.Exists("V1"));
    endDeferred();
    EXPECT_TRUE(d.isNull());
    EXPECT_TRUE(panel.isNull());
    // Unlike Item, removing an absent device raises an error.
    EXPECT_EQ(test::errorOf([&] { rack.Remove("V1"); }), errInvalidArgument);
}

TEST_F(RackTest, LookUpsByAddressAndTheIdList) {
    EXPECT_EQ(rack.ListID(), "");
    add("V1", mod_Voltmeter, dev_Generic, units_DC, 22);
    add("M2", mod_Ammeter, dev_Generic, units_DC, 5);
    add("M3", mod_Ammeter, dev_Generic, units_DC, 5);
    // Devices are listed in the order they were added, and the last entry keeps its comma too.
    EXPECT_EQ(rack.ListID(), "V1=#22, M2=#5, M3=#5,");
    // M2 and M3 share address 5; the one added first is returned.
    EXPECT_EQ(rack.GetDeviceIdByGPIBAdr(5), QVariant("M2"));
    EXPECT_FALSE(rack.GetDeviceIdByGPIBAdr(9).isValid());
}

TEST_F(RackTest, ClosingAPanelRemovesItsDevice) {
    QPointer<clsDevice> d = add("V1");
    add("V2");
    d->Form()->close();
    EXPECT_FALSE(rack.Exists("V1"));
    EXPECT_TRUE(rack.Exists("V2"));
    endDeferred();
    EXPECT_TRUE(d.isNull());
}

// Removing A raises DeviceListChanged, whose handler asks to unload B while the first request is
// still running. That inner request is dropped, not queued, so B stays; once the outer call has
// returned, a new request for B works.
TEST_F(RackTest, ANestedUnloadRequestDoesNothing) {
    add("A");
    add("B");
    bool once = false;
    QObject::connect(&rack, &colGPIBDevices::DeviceListChanged, &host, [&] {
        if (!once) {
            once = true;
            rack.Member_UnloadRequest("B");
        }
    });
    rack.Member_UnloadRequest("A");
    EXPECT_FALSE(rack.Exists("A"));
    EXPECT_TRUE(rack.Exists("B"));
    rack.Member_UnloadRequest("B");
    EXPECT_EQ(rack.Count(), 0);
}

// The handler removes the device while that device's own setter is still on the call stack, so the
// object has to outlive the call.
TEST_F(RackTest, AHostMayRemoveADeviceFromInsideItsEvent) {
    QPointer<clsDevice> d = add("V1");
    QObject::connect(&rack, qOverload<const QString &, bool>(&colGPIBDevices::SuppressLog), &host,
            [&](const QString &id, bool) { rack.Remove(id); });
    d->setSuppressLog(true);
    EXPECT_FALSE(rack.Exists("V1"));
    endDeferred();
    EXPECT_TRUE(d.isNull());
}

TEST_F(RackTest, ManualAddAndRemove) {
    prompter.answerInput("V1");
    rack.AddDeviceManually();
    ASSERT_TRUE(rack.Exists("V1"));
    clsDevice *d = rack.Item("V1");
    EXPECT_EQ(d->mode(), mod_Voltmeter);
    EXPECT_EQ(d->Accuracy(), acc_Medium);
    EXPECT_EQ(d->GPIBAdr(), 0);
    EXPECT_EQ(prompter.asked()[0].prompt, "Short Device ID (Must be unique!)");
    EXPECT_EQ(prompter.asked()[0].title, "Add New (GPIB) Device - Device ID setting");
    // Here a duplicate, again differing only in case, gives a message box and not the error that
    // add raises.
    prompter.answerInput("v1");
    rack.AddDeviceManually();
    EXPECT_EQ(prompter.msgBoxTexts(), QStringList{"Device ID must be unique!"});
    prompter.cancelInput();
    rack.AddDeviceManually();
    EXPECT_EQ(rack.Count(), 1);

    // Forgets the earlier prompts, so that asked()[0] below is the removal prompt.
    prompter.clear();
    prompter.answerInput("X");
    rack.RemoveDeviceManually();
    EXPECT_EQ(prompter.asked()[0].prompt,
              "Which device to be removed:\r\n(You can remove device also clicking upper right crosshair in device window.)");
    EXPECT_EQ(prompter.asked()[0].title, "Remove GPIBDevice");
    EXPECT_EQ(prompter.msgBoxTexts(), QStringList{"Device X doesn't exist"});
    prompter.answerInput("V1");
    rack.RemoveDeviceManually();
    EXPECT_EQ(rack.Count(), 0);
}

TEST_F(RackTest, MemberCallsRaiseTheirEvents) {
    add("V1");
    host.events.clear();
    host.listChanged = 0;
    rack.Member_NewValue("V1", 1.5);
    rack.Member_DeviceTypeChanged();
    rack.Member_SuppressLog("V1", true);
    rack.Member_DeviceIsWaitingForKey("V1", true);
    rack.Member_OutOfRangeMessage("V1", "R1", rangeseverity_RegisterAndAbortSweep);
    rack.Member_BackInRangeMessage("V1", "R1", rangeseverity_RegisterAndContinue);
    // Flags and severities are recorded as numbers. The device type change leaves no entry here;
    // it shows up as the single list change checked below.
    EXPECT_EQ(host.events, (QStringList{"NewValue V1 1.5", "SuppressLog V1 1", "DeviceIsWaitingForKey V1 1",
                                        "OutOfRangeMessage V1 R1 2", "BackInRangeMessage V1 R1 0"}));
    EXPECT_EQ(host.listChanged, 1);
}

TEST_F(RackTest, ADroppedControlIsKeptWhateverTheHostLeavesInTheEvent) {
    clsDevice *d = add("G1", mod_BinValueGenerator, dev_Auxiliary);
    QWidget commander;
    commander.setWindowTitle("Commander");
    auto *field = new QLineEdit(&commander);
    field->setObjectName("txtIrun");
    field->setToolTip("Irun");
    // The event passes the control by reference, so this handler nulls the rack's view of it. The
    // caller's pointer and the device's target must still be the field afterwards.
    QObject::connect(&rack, &colGPIBDevices::ControlDropped, &host, [](const QString &, QObject *&ctl) { ctl = nullptr; });
    QObject *source = field;
    d->DropTarget(source);
    EXPECT_EQ(source, field);
    EXPECT_EQ(d->GenericTargetControl(), field);
    EXPECT_EQ(host.events.last(), "ControlDropped G1 txtIrun");
    // The window title comes first, then Irun as in the field's tool tip, not its full object name
    // txtIrun.
    EXPECT_EQ(prop(ctl(d, "txtBinValTarget"), "Text").toString(), "Commander/Irun");
}

TEST_F(RackTest, ShowHideAndTheSweeperReachEveryDevice) {
    clsDevice *a = add("A");
    clsDevice *b = add("B");
    rack.Hide();
    EXPECT_TRUE(a->Form()->isHidden() && b->Form()->isHidden());
    EXPECT_TRUE(rack.Container()->isHidden());
    // The panels are shown again; the container waits for the next arrangement.
    rack.Show();
    EXPECT_FALSE(a->Form()->isHidden() || b->Form()->isHidden());
    rack.SweeperStatusReport(swp_Start);
    rack.SweeperStatusReport(swp_Finished);
    // Neither sweep report may cause a bus call for these devices.
    EXPECT_TRUE(bus.niCalls.isEmpty());
}

TEST_F(RackTest, TheRackKeepsItsCopiesForNewDevices) {
    // Set before any device exists, so the new device can only get the flag from the rack as it is
    // added.
    rack.setSuppresTargetCtrlCheck(true);
    EXPECT_TRUE(add("A")->SuppresTargetCtrlCheck());
    rack.setActiveDeviceid("A");
    EXPECT_EQ(rack.ActiveDeviceid(), "A");
}

TEST_F(RackTest, PanelsDockIntoAWindowAndMoveInTwips) {
    clsDevice *d = add("A");
    QWidget container;
    d->SetParentForm(&container);
    EXPECT_EQ(d->Form()->parentWidget(), &container);
    d->SetPosition(150, 300);
    // SetPosition takes the top first and then the left, so (150, 300) becomes x from 300 and y
    // from 150.
    EXPECT_EQ(d->Form()->pos(), QPoint(kx::twipsToPixels(300), kx::twipsToPixels(150)));
    EXPECT_GT(d->H(), 0);
    EXPECT_GT(d->W(), d->H());
    // Takes the panel out before the local container is destroyed, since a Qt parent deletes its
    // children.
    d->SetParentForm(nullptr);
    EXPECT_TRUE(d->Form()->isWindow());
}
