/*
 * Builds the base of every preferences pane: a layout with no margins that holds one form, plus
 * helpers that make a check-box row and bind it to a Boolean key in the pane's model.
 */
#include "ZorvApp/preferences/PrefsPane.h"

#include <QVBoxLayout>

namespace zorv {

PrefsPane::PrefsPane(QWidget* parent)
    : QWidget(parent)
    , form_(new SettingsForm)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(form_);
}

QCheckBox* PrefsPane::toggle(const char* key)
{
    auto* box = new QCheckBox;
    if (key)
        box->setObjectName(QString::fromLatin1(key));
    return box;
}

QCheckBox* PrefsPane::addToggle(const QString& title, const QString& detail, const char* key)
{
    QCheckBox* box = toggle(key);
    form_->addRow(title, detail, box);
    model_.bindToggle(box, key);
    return box;
}

} // namespace zorv
