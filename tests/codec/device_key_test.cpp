// The device key as text and as the "DeviceKey" setting.

#include "codec/device_key.h"
#include "settings/device_key_setting.h"
#include "settings/settings_store.h"
#include "log_capture.h"

#include <QFile>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const DeviceKey kDefaultWords{0x5A656E74, 0x61536E73, 0x724B6579, 0x31323334};

TEST(ParseDeviceKey, Table)
{
    struct Case {
        const char* text;
        std::optional<DeviceKey> key;
    };
    const Case cases[] = {
        {"5A656E7461536E73724B657931323334", kDefaultWords},
        {"5a656e7461536e73724b657931323334", kDefaultWords},
        {"000102030405060708090A0B0C0D0E0F", DeviceKey{0x00010203, 0x04050607, 0x08090A0B, 0x0C0D0E0F}},
        {"", std::nullopt},
        {"5A656E7461536E73724B65793132333", std::nullopt}, // 31 digits
        {"5A656E7461536E73724B6579313233344", std::nullopt}, // 33 digits
        {"5A656E7461536E73724B65793132333G", std::nullopt},
        {"0x5A656E7461536E73724B6579313233", std::nullopt},
        {"5A656E7461536E73 24B657931323334", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseDeviceKey(c.text), c.key) << '"' << c.text << '"';
    EXPECT_EQ(FormatDeviceKey(kDefaultWords), "5A656E7461536E73724B657931323334");
}

// QSettings keeps the first configuration path it sees, so the whole binary
// shares one temporary XDG_CONFIG_HOME and each test starts without the key.
class DeviceKeySetting : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_config = new QTemporaryDir;
        qputenv("XDG_CONFIG_HOME", s_config->path().toLocal8Bit());
    }
    static void TearDownTestSuite()
    {
        delete s_config;
        s_config = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_config->isValid());
        QSettings(QStringLiteral("Kelvora"), QStringLiteral("Orvane"))
            .remove(QLatin1String(settings::DeviceKey.name));
        log.install();
    }

    static inline QTemporaryDir* s_config = nullptr;
    LogCapture log;
};

TEST_F(DeviceKeySetting, DefaultIsWellFormedAndUsedWhenAbsent)
{
    EXPECT_EQ(settings::readDeviceKey(), kDefaultWords);
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();
}

TEST_F(DeviceKeySetting, StoredKeyIsRead)
{
    settings::write(settings::DeviceKey, QStringLiteral(" 000102030405060708090a0b0c0d0e0f\n"));
    ASSERT_TRUE(QFile::exists(s_config->filePath(QStringLiteral("Kelvora/Orvane.conf"))));
    EXPECT_EQ(settings::readDeviceKey(), (DeviceKey{0x00010203, 0x04050607, 0x08090A0B, 0x0C0D0E0F}));
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();
}

TEST_F(DeviceKeySetting, MalformedKeyFallsBackWithOneLineNamingTheSetting)
{
    const QString secretish = QStringLiteral("5A656E7461536E73724B6579313233ZZ");
    for (const QString& bad : {secretish, QStringLiteral("1234"), QString()}) {
        log.clear();
        settings::write(settings::DeviceKey, bad);
        EXPECT_EQ(settings::readDeviceKey(), kDefaultWords);
        // A second link reading the same value adds no second line.
        EXPECT_EQ(settings::readDeviceKey(), kDefaultWords);
        ASSERT_EQ(log.lines().size(), 1) << bad.toStdString();
        EXPECT_TRUE(log.lines()[0].contains(QLatin1String("\"DeviceKey\""))) << log.lines()[0].toStdString();
        if (!bad.isEmpty()) {
            EXPECT_FALSE(log.lines()[0].contains(bad)) << "the key text stays out of the log";
        }
    }
}

} // namespace
