#include "app/MainDM.h"

#include "app/Database.h"

#include <QCoreApplication>
#include <QDir>

TdmMain* dmMain = nullptr;
QString CurOperNo;
QString CurOperName;

TdmMain::TdmMain() : qryExec(conn), qryExec2(conn), qryExec3(conn) {}

TdmMain::~TdmMain() {
    if (dmMain == this)
        dmMain = nullptr;
}

void TdmMain::Connect(const QString& path) {
    conn.close();
    conn.open(path);
    UpdateDatabase(conn);
}

QString AppDir() { return QCoreApplication::applicationDirPath(); }

QString DefaultDatabasePath() { return QDir(AppDir()).filePath(QStringLiteral("data/vendra.db")); }

QString ConnectFailedText(const QString& message) {
    return QStringLiteral("连接数据库库失败(") + message + QStringLiteral(")");
}
