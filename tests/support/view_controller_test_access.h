// The controller's tables and locks, which only the controller's own files
// touch. Tests reach them through this to lay a scene out and to look at what
// an operation left behind; hold the lock the controller holds while doing so.
#pragma once

#include "core/controller/view_controller.h"

class ViewControllerTestAccess {
public:
    explicit ViewControllerTestAccess(ViewController& controller)
        : pPortCommClassMap(controller.pPortCommClassMap), pSensorArray(controller.pSensorArray),
          pDisplayArray(controller.pDisplayArray), pSavedBleDeviceMap(controller.pSavedBleDeviceMap),
          pConnectingBleDeviceMap(controller.pConnectingBleDeviceMap),
          pBleListAccLock(controller.pBleListAccLock), pAccCriticical(controller.pAccCriticical)
    {}

    decltype(ViewController::pPortCommClassMap)& pPortCommClassMap;
    decltype(ViewController::pSensorArray)& pSensorArray;
    decltype(ViewController::pDisplayArray)& pDisplayArray;
    decltype(ViewController::pSavedBleDeviceMap)& pSavedBleDeviceMap;
    decltype(ViewController::pConnectingBleDeviceMap)& pConnectingBleDeviceMap;
    std::mutex& pBleListAccLock;
    std::mutex& pAccCriticical;
};

inline ViewControllerTestAccess tablesOf(ViewController& controller)
{
    return ViewControllerTestAccess(controller);
}
