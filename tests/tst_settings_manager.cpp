#include "support/test_home.h"

#include <QCoreApplication>
#include <QTest>

class Placeholder : public QObject {
    Q_OBJECT
};

VELVIX_TEST_MAIN(Placeholder, QCoreApplication)
#include "tst_settings_manager.moc"
