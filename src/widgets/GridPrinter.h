#pragma once

// The grid printer of the report windows: prints a DataGrid as shown (its
// visible columns in their order, titles, every row, the footer) with a
// centred bold page header (the report's print title), text lines above the
// grid on the first page ("%[v1]", "%[v2]" ... replaced by the variables),
// the column titles on every page, fitted to the page width, 1 cm margins and
// "第 n 页 共 m 页" under every page.
//
//   GridPrinter prt(grid);
//   prt.setTitle("商品零售汇总表");
//   prt.setLines({"  %[v1]"});
//   prt.setVariables({"日期：2024-03-01 至 2024-03-31"});
//   prt.preview(window);          // QPrintPreviewDialog, from which the user prints
//   prt.print(&pdfPrinter);       // or straight onto any printer (tests: a PDF file)
//
// The preview goes through a replaceable function, so a test can print to a
// PDF file instead of meeting the dialog.

#include <QStringList>
#include <functional>

class DataGrid;
class QPrinter;
class QWidget;

class GridPrinter {
  public:
    explicit GridPrinter(const DataGrid* grid);

    void setTitle(const QString& title) { m_title = title; }
    QString title() const { return m_title; }
    void setLines(const QStringList& lines) { m_lines = lines; }
    QStringList lines() const { return m_lines; }
    void setVariables(const QStringList& values) { m_values = values; }
    QStringList variables() const { return m_values; }
    // The lines with the variables replaced.
    QStringList printedLines() const;

    // Paints every page; returns the number of pages.
    int print(QPrinter* printer) const;
    // The print preview (modal), or what ScopedPreview put in its place.
    void preview(QWidget* parent) const;

    using PreviewFunc = std::function<void(const GridPrinter&, QWidget* parent)>;
    // Replaces the preview dialog while it lives (tests).
    class ScopedPreview {
      public:
        explicit ScopedPreview(PreviewFunc f);
        ~ScopedPreview();
        ScopedPreview(const ScopedPreview&) = delete;
        ScopedPreview& operator=(const ScopedPreview&) = delete;

      private:
        PreviewFunc m_previous;
    };

    // The standard preview dialog, not yet shown (screenshots); owned by the caller.
    QWidget* createPreviewDialog(QPrinter* printer, QWidget* parent) const;

  private:
    const DataGrid* m_grid;
    QString m_title;
    QStringList m_lines;
    QStringList m_values;
};
