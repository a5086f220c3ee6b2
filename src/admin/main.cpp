// tallo-admin: the command-line companion of Tallo进销存 (no windows).

#include "admin/AdminCommands.h"

#include <QCoreApplication>
#include <QStringConverter>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    // The CSV fallback path writes its text through out, so it must leave as UTF-8 to match the
    // BOM.
    out.setEncoding(QStringConverter::Utf8);
    err.setEncoding(QStringConverter::Utf8);
    QStringList args = QCoreApplication::arguments();
    // Drops the program's own name, so RunAdmin sees the command word first.
    args.removeFirst();
    const int rc = RunAdmin(args, out, err);
    out.flush();
    err.flush();
    return rc;
}
