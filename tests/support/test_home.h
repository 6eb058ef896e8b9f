#pragma once

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace velvix::test {

// Points HOME and XDG_CONFIG_HOME at a fresh folder for the whole test process, before the
// application object or any settings store exists, so no test ever sees the user's files.
class TemporaryHome {
public:
    TemporaryHome() {
        if (!m_dir.isValid()) {
            std::fprintf(stderr, "cannot create a temporary home folder\n");
            std::exit(2);
        }
        const QByteArray home = QDir(m_dir.path()).absolutePath().toLocal8Bit();
        const QByteArray config = home + "/.config";
        QDir().mkpath(QString::fromLocal8Bit(config));
        qputenv("HOME", home);
        qputenv("XDG_CONFIG_HOME", config);
    }

    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/velvix-test-XXXXXX")};
};

} // namespace velvix::test

// QTEST_MAIN with the temporary home set up first. The offscreen platform keeps widget and
// painting tests away from any real display unless the caller asked for one.
#define VELVIX_TEST_MAIN(TestObject, AppClass)                                                     \
    int main(int argc, char** argv) {                                                              \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                                        \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                               \
        velvix::test::TemporaryHome home;                                                          \
        AppClass app(argc, argv);                                                                  \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
