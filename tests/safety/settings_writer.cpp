// Saves the settings over and over until it is killed; every save writes the same number into
// several settings, so a reader can tell whether one save was split.
#include "app_settings.h"
#include "database_service.h"

#include "common/wait.h"

#include <QCoreApplication>
#include <QFile>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    DatabaseService db(QString::fromLocal8Bit(argv[1]));
    test::wait(db.database());
    QFile ready(QString::fromLocal8Bit(argv[1]) + QStringLiteral(".ready"));
    ready.open(QIODevice::WriteOnly);
    ready.close();
    for (qint64 i = 1;; ++i) {
        AppSettings s;
        const QString n = QString::number(i);
        s.parentalPin = n;
        s.subtitleLanguage = n;
        s.playerEngine = n;
        s.blockedCategories = QStringList{n};
        test::wait(db.saveSettings(s));
    }
}
