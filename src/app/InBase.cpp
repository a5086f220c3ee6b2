/*
 * Defaults for a tab-page work window: the tag starts at 0, and CanClosePage always lets the page
 * close.
 */
#include "app/InBase.h"

TfrmInBase::TfrmInBase(QWidget* parent) : QWidget(parent) {}

bool TfrmInBase::CanClosePage() {
    return true;
}
