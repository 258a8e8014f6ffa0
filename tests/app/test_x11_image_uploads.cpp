// Qt connects to X11 without shared-memory images while Orvane asks for it; the
// user's own choice stays, and programs Orvane starts afterwards do not inherit
// Orvane's.
#include <QProcess>
#include <QTest>
#include <optional>

#include "app/x11_image_uploads.h"

using x11_image_uploads::kVariable;

namespace {

// The variable as a program started now sees it.
std::optional<QByteArray> seenByChild()
{
    QProcess env;
    env.start(QStringLiteral("/usr/bin/env"), {});
    if (!env.waitForFinished(10000))
        return QByteArrayLiteral("(env did not run)");
    const QByteArray prefix = QByteArray(kVariable) + '=';
    for (const QByteArray& line : env.readAllStandardOutput().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size());
    return std::nullopt;
}

} // namespace

class X11ImageUploadsTest : public QObject {
    Q_OBJECT

private slots:
    void askedOnlyWhileConnecting_data()
    {
        QTest::addColumn<bool>("userSet");
        QTest::addColumn<QByteArray>("userValue");
        QTest::newRow("not set by the user") << false << QByteArray();
        QTest::newRow("set by the user") << true << QByteArrayLiteral("1");
        QTest::newRow("set empty by the user") << true << QByteArrayLiteral("");
    }

    void askedOnlyWhileConnecting()
    {
        QFETCH(bool, userSet);
        QFETCH(QByteArray, userValue);
        if (userSet)
            qputenv(kVariable, userValue);
        else
            qunsetenv(kVariable);

        x11_image_uploads::askBeforeConnecting();
        QVERIFY(qEnvironmentVariableIsSet(kVariable));
        QCOMPARE(qgetenv(kVariable), userSet ? userValue : QByteArrayLiteral("1"));

        x11_image_uploads::forgetAfterConnecting();
        QCOMPARE(qEnvironmentVariableIsSet(kVariable), userSet);
        QCOMPARE(seenByChild(), userSet ? std::optional(userValue) : std::nullopt);
        qunsetenv(kVariable);
    }
};

QTEST_GUILESS_MAIN(X11ImageUploadsTest)
#include "test_x11_image_uploads.moc"
