// A protocol context whose callbacks record what they were called with.
#pragma once

#include "codec/protocol.h"

#include <array>
#include <cstdint>
#include <vector>

struct ContextRecorder {
    struct LedInfo {
        std::uint8_t b0, b1, b2;
        std::array<std::uint8_t, 9> rest;
    };
    struct DeviceInfo {
        std::uint8_t firstByte;
        std::int64_t uid; // as stored in the context when the callback ran
        std::uint8_t edition;
        std::uint16_t moduleFunctions;
    };

    DataComingProcess_Param_ context;
    std::vector<std::uint8_t> orientations;
    std::vector<DeviceInfo> deviceInfos;
    std::vector<LedInfo> ledInfos;
    std::vector<std::array<std::uint8_t, 2>> ledModes;

    explicit ContextRecorder(bool withLedCallbacks = true)
    {
        context.owner = this;
        context.onOrientation = [](void* owner, std::uint8_t code) {
            self(owner).orientations.push_back(code);
        };
        context.onDeviceInfo = [](void* owner, std::uint8_t firstByte) {
            ContextRecorder& r = self(owner);
            r.deviceInfos.push_back({firstByte, r.context.uid, r.context.edition, r.context.moduleFunctions});
        };
        if (withLedCallbacks) {
            context.onLedInfo = [](void* owner, std::uint8_t b0, std::uint8_t b1, std::uint8_t b2,
                                   std::uint8_t* rest) {
                LedInfo info{b0, b1, b2, {}};
                for (std::size_t i = 0; i < info.rest.size(); ++i)
                    info.rest[i] = rest[i];
                self(owner).ledInfos.push_back(info);
            };
            context.onLedMode = [](void* owner, std::uint8_t b0, std::uint8_t b1) {
                self(owner).ledModes.push_back({b0, b1});
            };
        }
    }
    ContextRecorder(const ContextRecorder&) = delete;
    ContextRecorder& operator=(const ContextRecorder&) = delete;

    std::int32_t feed(const std::vector<std::uint8_t>& chunk)
    {
        return FeedReceivedBytes(context, chunk.data(), chunk.size());
    }

private:
    static ContextRecorder& self(void* owner) { return *static_cast<ContextRecorder*>(owner); }
};
