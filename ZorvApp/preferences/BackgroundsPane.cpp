/*
 * Builds a preferences page that holds only a section heading and a note saying where custom
 * backgrounds are managed for now, in a settings form set edge to edge.
 */
#include "ZorvApp/preferences/BackgroundsPane.h"

#include "ZorvApp/kit/SettingsForm.h"

#include <QVBoxLayout>

namespace zorv {

BackgroundsPlaceholder::BackgroundsPlaceholder(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* form = new SettingsForm;
    layout->addWidget(form);
    form->addSection(QStringLiteral("Your backgrounds"));
    form->addWide(SettingsForm::secondaryLabel(
        QStringLiteral("Your custom gradients and images will be listed here to rename, reorder, edit or delete. "
                       "For now, manage them in Present's Background section."),
        0));
}

} // namespace zorv
