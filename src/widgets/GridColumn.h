#pragma once

// The columns of a DataGrid: plain structs, declared per window, e.g.
//
//   grid->setColumns({
//       Column("spno", "商品编码").withFooter(FooterText("合计：")),
//       Column("sl", "数量").withFooter(FooterSum()),
//       Column("je", "金额").withFormat("0.00").withFooter(FooterSum("0.00")),
//       Column("_je1", "原价金额").hidden().withFooter(FooterSum()),
//   });
//
// (The with...() helpers return a changed copy; they spare the windows
// designated initialisers, which -Wextra reports for every member left out.)

#include <QColor>
#include <QString>

// The footer cell of a column.
struct GridFooter {
    enum class Kind {
        None,
        Text,  // a fixed text such as "合计："
        Sum,   // the sum of the column's field over all rows (Null counts 0)
        Count, // the number of rows
    };
    Kind kind = Kind::None;
    QString text;   // Kind::Text
    QString format; // Sum and Count: a DisplayFormat pattern ("0.00"); empty as the number is
    // Text: where the text sits; none: as the column's cells (a "合计：" that
    // stands right, next to the sums, under a column of left-aligned names).
    Qt::Alignment alignment = {};
};

inline GridFooter FooterText(const QString& text, Qt::Alignment alignment = {}) {
    return {GridFooter::Kind::Text, text, {}, alignment};
}
inline GridFooter FooterSum(const QString& format = {}) {
    return {GridFooter::Kind::Sum, {}, format, {}};
}
inline GridFooter FooterCount(const QString& format = {}) {
    return {GridFooter::Kind::Count, {}, format, {}};
}

struct GridColumn {
    QString field;  // field of the record set; empty or unknown: an empty column
    QString title;  // header text; "上级|下级" gives a title of two levels
    QString format; // DisplayFormat pattern: "0.00", "#,##0.00", "yyyy-MM-dd" ...
    // Cell alignment; none given: numbers right, everything else left.
    Qt::Alignment alignment = {};
    Qt::Alignment titleAlignment = Qt::AlignCenter;
    bool visible = true;
    int tag = 0;             // 1 = fixed: column settings neither hide it nor save it
    int width = 0;           // pixels; 0 = fitted to the title and the first rows
    bool readOnly = false;   // in an editable grid
    bool editButton = false; // editable grid: a picker button in the cell editor (also F2)
    QColor titleColor = {};  // e.g. blue titles of the required columns
    GridFooter footer = {};

    GridColumn withFormat(const QString& f) const {
        GridColumn c = *this;
        c.format = f;
        return c;
    }
    GridColumn withFooter(const GridFooter& f) const {
        GridColumn c = *this;
        c.footer = f;
        return c;
    }
    GridColumn withAlignment(Qt::Alignment a) const {
        GridColumn c = *this;
        c.alignment = a;
        return c;
    }
    GridColumn withTitleAlignment(Qt::Alignment a) const {
        GridColumn c = *this;
        c.titleAlignment = a;
        return c;
    }
    GridColumn withWidth(int w) const {
        GridColumn c = *this;
        c.width = w;
        return c;
    }
    GridColumn withTitleColor(const QColor& color) const {
        GridColumn c = *this;
        c.titleColor = color;
        return c;
    }
    GridColumn hidden() const {
        GridColumn c = *this;
        c.visible = false;
        return c;
    }
    GridColumn fixed() const {
        GridColumn c = *this;
        c.tag = 1;
        return c;
    }
    GridColumn readOnlyColumn() const {
        GridColumn c = *this;
        c.readOnly = true;
        return c;
    }
    GridColumn withEditButton() const {
        GridColumn c = *this;
        c.editButton = true;
        return c;
    }
};

inline GridColumn Column(const QString& field, const QString& title) {
    GridColumn c;
    c.field = field;
    c.title = title;
    return c;
}
