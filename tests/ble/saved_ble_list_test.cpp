// The saved BLE list: its stored text, and the controller's table of it.
#include "ble/saved_ble_list_text.h"
#include "ble_fixture.h"
#include "view_controller_test_access.h"

namespace {

BLEDeviceItemList readStored()
{
    BLEDeviceItemList list;
    ViewController::GetSavedBleDeviceList(list);
    return list;
}

QStringList asText(const BLEDeviceItemList& list)
{
    QStringList text;
    for (const BLEDeviceItem& item : list)
        text.append(item.deviceUUID + u'|' + item.deviceName + (item.connectted ? "|on" : ""));
    return text;
}

} // namespace

TEST(SavedBleListText, Reading)
{
    struct Case {
        const char* name;
        QString stored;
        QStringList items; // identifier|name
    };
    const Case cases[] = {
        {"empty", "", {}},
        {"blanks and line ends only", " \r\n\t \n", {}},
        {"blanks and line ends before the text and line ends after it are dropped",
         "\n U1=N1\r\n",
         {"U1|N1"}},
        // The last name ends the text: its blanks are the name's own.
        {"blanks at the end of the last name are kept", "U1=N1 #U2=N2  \n", {"U1|N1 ", "U2|N2  "}},
        {"two items in order", "U1=N1#U2=N2", {"U1|N1", "U2|N2"}},
        {"blanks inside an entry are kept", "U1= N 1 #U2=N2", {"U1| N 1 ", "U2|N2"}},
        {"empty fields are allowed", "=#U2=", {"|", "U2|"}},
        {"a second \"=\" skips the piece", "U1=Ze=nta#U2=N2", {"U2|N2"}},
        {"no \"=\" skips the piece", "U1#U2=N2", {"U2|N2"}},
        {"\"#\" in a name splits it", "U1=Zen#ta#U2=N2", {"U1|Zen", "U2|N2"}},
        {"the split-off part may hold one \"=\"", "U1=Zen#U3=x", {"U1|Zen", "U3|x"}},
        {"\"##\" gives an empty piece, skipped", "U1=N1##U2=N2", {"U1|N1", "U2|N2"}},
        {"a leading and a trailing \"#\"", "#U1=N1#", {"U1|N1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BLEDeviceItemList list;
        parseSavedBleList(c.stored, list);
        EXPECT_EQ(asText(list), c.items);
    }
}

// A hand-edited piece that makes no item is named, with why; empty pieces are not.
TEST(SavedBleListText, UnreadablePiecesAreNamed)
{
    BLEDeviceItemList list;
    settings::UnreadablePieces unreadable;
    parseSavedBleList("U1=N1##U2#U3=a=b#=", list, &unreadable);
    EXPECT_EQ(asText(list), (QStringList{"U1|N1", "|"}));
    ASSERT_EQ(unreadable.size(), 2);
    EXPECT_EQ(unreadable.at(0).piece, "U2");
    EXPECT_EQ(unreadable.at(0).why, "it has no \"=\"");
    EXPECT_EQ(unreadable.at(1).piece, "U3=a=b");
    EXPECT_EQ(unreadable.at(1).why, "it has more than one \"=\"");
}

TEST(SavedBleListText, Writing)
{
    struct Case {
        const char* name;
        BLEDeviceItemList items;
        QString stored;
    };
    const Case cases[] = {
        {"empty list", {}, ""},
        {"one item", {{"U1", "N1", false}}, "U1=N1"},
        {"two items in order, connected flag not stored",
         {{"U1", "N1", true}, {"U2", "N2", false}},
         "U1=N1#U2=N2"},
        {"\"#\" and \"=\" in a name are written as \"_\"", {{"U1", "Ze#n=ta", false}}, "U1=Ze_n_ta"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(formatSavedBleList(c.items), c.stored);
    }
}

using SavedBleListTest = BleControllerTest;

TEST_F(SavedBleListTest, StoredUnderItsKeyAndReadBackAppended)
{
    ViewController::SetSavedBleDeviceList({{kSensorA, "Zenta 1", true}, {kSensorB, "Zenta 2", false}});
    EXPECT_EQ(settings::readString(settings::BLEDeviceList), kSensorA + "=Zenta 1#" + kSensorB + "=Zenta 2");

    BLEDeviceItemList list{{"U0", "kept", true}};
    ViewController::GetSavedBleDeviceList(list);
    EXPECT_EQ(asText(list), (QStringList{"U0|kept|on", kSensorA + "|Zenta 1", kSensorB + "|Zenta 2"}));
}

TEST_F(SavedBleListTest, NamesComeBackWithTheirBlanks)
{
    ViewController::SetSavedBleDeviceList({{kSensorA, " Zenta 1 ", false}, {kSensorB, "Zenta 2  ", false}});
    EXPECT_EQ(asText(readStored()), (QStringList{kSensorA + "| Zenta 1 ", kSensorB + "|Zenta 2  "}));
}

TEST_F(SavedBleListTest, AddAppendsUnlessTheIdentifierIsStored)
{
    ViewController::addBleDevice(kSensorA, "Zenta 1");
    ViewController::addBleDevice(kSensorB, "Zenta 2");
    ViewController::addBleDevice(kSensorA, "Zenta renamed");
    EXPECT_EQ(settings::readString(settings::BLEDeviceList), kSensorA + "=Zenta 1#" + kSensorB + "=Zenta 2");
}

TEST_F(SavedBleListTest, HostileNamePlantsNoEntry)
{
    const QString hostile = "Zenta#" + kSensorB + "=x";
    ViewController::addBleDevice(kSensorA, hostile);
    EXPECT_EQ(asText(readStored()), QStringList{kSensorA + "|Zenta_" + kSensorB + "_x"});

    start(settings::readString(settings::BLEDeviceList));
    EXPECT_FALSE(controller->ExistInSavedList(kSensorB, QString()));
    {
        const std::lock_guard lock(tablesOf(*controller).pBleListAccLock);
        EXPECT_EQ(tablesOf(*controller).pSavedBleDeviceMap.size(), 1u);
        EXPECT_EQ(tablesOf(*controller).pSavedBleDeviceMap.count(kSensorB), 0u);
    }
    // The address in the name advertises: it is not connected.
    central.advertise(fakePeripheral(kSensorB, "Zenta evil"));
    settle();
    EXPECT_EQ(central.countStartingWith("connect "), 0);
    EXPECT_TRUE(indicator.isEmpty());
}

TEST_F(SavedBleListTest, TableFollowsTheStoredListAndKeepsConnectedFlags)
{
    start(kSensorA + "=Zenta 1");
    EXPECT_TRUE(controller->ExistInSavedList(kSensorA, QString()));
    EXPECT_FALSE(controller->GetBLEDeviceStatus(kSensorA));
    controller->SetBleDeviceItemStatus(kSensorA, true);
    controller->SetBleDeviceItemStatus(kSensorC, true); // not in the table: ignored
    EXPECT_TRUE(controller->GetBLEDeviceStatus(kSensorA));
    EXPECT_FALSE(controller->GetBLEDeviceStatus(kSensorC));

    // A sensor added later joins the table at the next refresh; the flag stays.
    ViewController::addBleDevice(kSensorB, "Zenta 2");
    EXPECT_TRUE(controller->ExistInSavedList(kSensorB, QString()));
    controller->RefreshBLEDeviceList();
    EXPECT_TRUE(controller->GetBLEDeviceStatus(kSensorA));
    const std::lock_guard lock(tablesOf(*controller).pBleListAccLock);
    EXPECT_EQ(tablesOf(*controller).pSavedBleDeviceMap.size(), 2u);
}

TEST_F(SavedBleListTest, RemovingAConnectedSensorClosesItsConnectionOnce)
{
    start(kSensorA + "=Zenta 1#" + kSensorB + "=Zenta 2");
    central.advertise(fakePeripheral(kSensorA, "Zenta 1"));
    settle();
    ASSERT_EQ(central.count("connect " + kSensorA), 1);
    controller->SetBleDeviceItemStatus(kSensorA, true);

    controller->RemoveSavedBleDeviceItem(kSensorB); // not connected: nothing to close
    controller->RemoveSavedBleDeviceItem(kSensorA);
    controller->RemoveSavedBleDeviceItem(kSensorA); // gone already
    settle();
    EXPECT_EQ(central.countStartingWith("cancel "), 1);
    EXPECT_EQ(central.count("cancel " + kSensorA), 1);
    // The stored list is the dialog's to shorten.
    EXPECT_EQ(readStored().size(), 2);
    controller->SetBleDeviceItemStatus(kSensorA, false); // as the link's end does: no item, no change
    EXPECT_FALSE(controller->GetBLEDeviceStatus(kSensorA));
}
