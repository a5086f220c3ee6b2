#pragma once

// Every report the program knows, by its command-line name and by its window
// class. A new report adds its description here.

#include "reports/ReportDef.h"

const QVector<ReportDef>& AllReports();
// nullptr when there is none.
const ReportDef* FindReport(const QString& name);
const ReportDef* FindReportByClass(const QString& formClass);
