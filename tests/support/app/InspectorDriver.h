#pragma once

#include "ZorvApp/kit/CollapsibleSection.h"
#include "ZorvApp/present/BackdropPicker.h"
#include "ZorvApp/present/PresetGalleryView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QSize>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace zorv::test {

// One inspector sidebar (the Present inspector or the recording inspector) as its editor holds
// it, shown, with everything it reports, and the ways a user reaches its gallery and controls.
template <class Inspector, class Look> struct InspectorDriver {
    InspectorDriver(std::unique_ptr<Inspector> made, QSize size)
        : inspector(std::move(made))
    {
        inspector->onChange = [this](const Look& look) { changes.push_back(look); };
        inspector->onPreview = [this](const std::optional<Look>& look) { previews.push_back(look); };
        inspector->resize(size);
        inspector->show();
    }

    PresetGalleryView* gallery() const { return inspector->template findChild<PresetGalleryView*>("presetsView"); }
    BackdropPicker* picker() const { return inspector->template findChild<BackdropPicker*>("backdropPicker"); }
    QSlider* slider(const char* name) const { return inspector->template findChild<QSlider*>(name); }
    CollapsibleSection* section(const char* id) const
    {
        return inspector->template findChild<CollapsibleSection*>(QStringLiteral("section.") + QString::fromLatin1(id));
    }
    // Shows every card, whatever group the gallery opened on.
    void showAll() const { QTest::mousePress(gallery()->chip("All"), Qt::LeftButton); }

    // The name sheet the gallery opened, answered with `name`.
    void answerNameSheet(const QString& name) const
    {
        QApplication::processEvents();
        auto* sheet = inspector->template findChild<QDialog*>("presetNameSheet");
        ASSERT_NE(sheet, nullptr);
        sheet->template findChild<QLineEdit*>()->setText(name);
        auto* box = sheet->template findChild<QDialogButtonBox*>();
        for (QAbstractButton* button : box->buttons())
            if (box->buttonRole(button) == QDialogButtonBox::AcceptRole)
                button->click();
        QApplication::processEvents();
    }

    std::unique_ptr<Inspector> inspector;
    std::vector<Look> changes;
    std::vector<std::optional<Look>> previews;
};

} // namespace zorv::test
