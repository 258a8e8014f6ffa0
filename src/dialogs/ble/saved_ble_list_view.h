// What shows the saved BLE list. The add-device dialog tells the one that
// opened it when it saved a sensor, so the new row shows at once.
#pragma once

class SavedBleListView {
public:
    virtual void savedListChanged() = 0;

protected:
    ~SavedBleListView() = default;
};
