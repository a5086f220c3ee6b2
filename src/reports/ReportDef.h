#pragma once

// A report, described once: its name on the command line, the window class
// and settings key, captions, filters, the query (every typed value bound),
// the columns with their captions, formats and footers, and the print lines.
// The report window (reports/ReportForm.h over widgets/ReportFrame.h), its
// printer and export, and "tallo-admin report NAME" all read the same
// description, so they show the same rows.
//
//   ReportDef d;
//   d.name = "goods-sales-sum";  d.formClass = "TfrmLsspSum";  d.settingsKey = "LsspSum";
//   d.caption = "商品销售汇总表"; d.printTitle = "商品零售汇总表";
//   d.filters = {Filter("type", "类别", ReportFilter::Kind::GoodsType), ...};
//   d.columns = {Col("spno", "商品编码"), Col("sl", "数量").sum(), ...};
//   d.open = [](Query& q, const ReportParams& p) { q.setSql(...); q.bind(...); q.open(); };
//
// No widgets here.

#include <QDate>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>

class Query;

// Percent done (0..100) of a long computation.
using ReportProgress = std::function<void(int percent)>;
// Rows worked out in memory: one value per column, in the columns' order.
using ReportRows = QVector<QVector<QVariant>>;

// The values a report is run with: the day range and one value per filter
// (a code, or the typed text; empty or missing: the filter is off).
struct ReportParams {
    QDate from;
    QDate to;
    QHash<QString, QString> values;
    // What each filter box shows (the chosen name), for the print lines.
    QHash<QString, QString> shown;

    // First moment of the first day and last moment of the last, as stored.
    QString sdt() const;
    QString edt() const;
    QString value(const QString& filter) const { return values.value(filter); }
    bool has(const QString& filter) const { return !values.value(filter).isEmpty(); }
};

struct ReportFilter {
    enum class Kind {
        Text,      // typed text, matched exactly
        Member,    // member picker: the card number
        GoodsType, // category picker (any level): the category and all under it
        Brand,     // brand picker
        Goods,     // item picker
        Seller,    // supplier picker
        PayType,   // drop-down of the payment types, "全部" first
    };
    QString name;    // key in ReportParams and the command-line option (--name)
    QString caption; // label before the box
    Kind kind = Kind::Text;
    QString help;    // one line for the command line's usage
};

inline ReportFilter Filter(const QString& name, const QString& caption, ReportFilter::Kind kind,
                           const QString& help = {}) {
    return {name, caption, kind, help};
}

struct ReportColumn {
    enum class Footer { None, Text, Sum, Count };
    QString field;
    QString caption;
    QString format;   // display pattern ("0.00", "yyyy-MM-dd"); also the cell type of an export
    Footer footer = Footer::None;
    QString footerText;   // Footer::Text
    QString footerFormat; // Sum, Count
    int width = 0;        // pixels on screen; 0: fitted
    bool footerRight = false; // the footer text stands right, next to the sums

    ReportColumn withFormat(const QString& f) const {
        ReportColumn c = *this;
        c.format = f;
        return c;
    }
    ReportColumn sum(const QString& f = {}) const {
        ReportColumn c = *this;
        c.footer = Footer::Sum;
        c.footerFormat = f;
        return c;
    }
    ReportColumn count() const {
        ReportColumn c = *this;
        c.footer = Footer::Count;
        return c;
    }
    // right: the text stands right, next to the sums.
    ReportColumn footerLabel(const QString& text, bool right = false) const {
        ReportColumn c = *this;
        c.footer = Footer::Text;
        c.footerText = text;
        c.footerRight = right;
        return c;
    }
    ReportColumn withWidth(int w) const {
        ReportColumn c = *this;
        c.width = w;
        return c;
    }
};

inline ReportColumn Col(const QString& field, const QString& caption) {
    ReportColumn c;
    c.field = field;
    c.caption = caption;
    return c;
}

struct ReportDef {
    QString name;        // on the command line: "sales"
    QString formClass;   // the window: "TfrmDjLsQry"
    QString settingsKey; // jxct.ini section of the column settings; empty: none
    QString caption;     // window caption
    QString printTitle;  // page header of the print
    bool monthToDate = false; // default range: first of this month to today (else today)
    QString startCaption = QStringLiteral("开始日期");
    QString endCaption = QStringLiteral("终止日期");
    QString queryCaption = QStringLiteral("查询");
    QString resultCaption = QStringLiteral("单据列表");
    bool filtersAfterButtons = false; // the filters follow the buttons in tab order
    bool sortable = false;            // column titles sort the rows
    QVector<ReportFilter> filters;
    QVector<ReportColumn> columns;
    // Sets the statement, binds every value and opens q.
    std::function<void(Query& q, const ReportParams& p)> open;
    // Reports whose figures are worked out rather than read by one statement
    // (the stock cost and profit analyses): a few grouped queries, then the
    // figures per item in memory, reporting progress. When set, it is used in
    // place of open, by the window and the command line alike.
    std::function<ReportRows(const ReportParams& p, const ReportProgress& progress)> compute;
    // A warning about the figures of this run (empty: none): the window shows
    // it above the grid, the command line prints it to standard error.
    std::function<QString(const ReportParams& p)> notice;
    // false: the report takes no day range (the stock on hand).
    bool dateRange = true;
    // Text lines above the grid; "%[v1]", "%[v2]" ... are replaced by printValues.
    QStringList printLines = {QStringLiteral("  %[v1]")};
    // v1, v2 ...; empty: "日期：" + first day + " 至 " + last day.
    std::function<QStringList(const ReportParams& p)> printValues;

    const ReportFilter* filter(const QString& name) const;
    int columnOf(const QString& field) const;
    // The default range as of today.
    QDate defaultFrom(const QDate& today) const;
    // The print lines with their variables replaced.
    QStringList printText(const ReportParams& p) const;
};

// "日期：2024-03-01 至 2024-03-31"
QString DateRangeLine(const ReportParams& p);
// "%[v1]" ... replaced by values[0] ...
QString SubstitutePrintVariables(const QString& line, const QStringList& values);

// The bind value for "col like :p escape '\'" that holds for the texts
// beginning with prefix, taken literally: a category and all under it.
QString PrefixLike(const QString& prefix);

// Runs the report's query on q.
void OpenReport(const ReportDef& def, Query& q, const ReportParams& p);
// The field names of the computed rows: the columns' fields.
QStringList ReportFields(const ReportDef& def);

// The text a cell shows: the value in the column's format.
QString ReportCellText(const ReportColumn& column, const QVariant& value);

// Payment types for a PayType filter, in their order: (skno, skname).
QList<QPair<QString, QString>> PayTypeChoices();
