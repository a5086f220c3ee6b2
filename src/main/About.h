#pragma once

#include <QDialog>

// "关于...": a picture with the product's name, version and edition.
class TfrmAbout final : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmAbout(QWidget* parent = nullptr);
};
