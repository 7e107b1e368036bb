#pragma once

#include "ZorvApp/base/Dialogs.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <deque>
#include <optional>
#include <vector>

namespace zorv::test {

// The one fake set of dialogs: each answers from its queue, first first, and is cancelled once
// the queue is empty; every question is recorded. The dialogs it hands out refer to it, so it
// outlives them.
struct FakeDialogs {
    struct Asked {
        QString title;
        QString name; // save panels: the proposed name
        QString filter;
        QString suffix;
    };
    std::vector<Asked> opens;
    std::vector<Asked> saves;
    std::vector<QColor> colours; // the colour each colour dialog started from
    std::vector<QStringList> alerts; // message, informative text, then the buttons

    // An empty path is a cancel.
    std::deque<QString> openAnswers;
    std::deque<QString> saveAnswers;
    std::deque<QColor> colourAnswers;
    // The index of the button pressed; none left: no button.
    std::deque<int> alertAnswers;

    Dialogs dialogs()
    {
        Dialogs made;
        made.openFile = [this](QWidget*, const QString& title, const QString& filter) {
            opens.push_back({ title, {}, filter, {} });
            return next(openAnswers).value_or(QString());
        };
        made.saveFile = [this](QWidget*, const QString& title, const QString& name, const QString& filter,
                            const QString& suffix) -> std::optional<QString> {
            saves.push_back({ title, name, filter, suffix });
            return next(saveAnswers);
        };
        made.chooseColor = [this](QWidget*, const QColor& current, const QString&) {
            colours.push_back(current);
            return next(colourAnswers);
        };
        made.alert = [this](const QString& message, const QString& informative, const QStringList& buttons) {
            alerts.push_back(QStringList { message, informative } + buttons);
            return next(alertAnswers).value_or(-1);
        };
        return made;
    }

private:
    template <typename T> static std::optional<T> next(std::deque<T>& answers)
    {
        if (answers.empty())
            return std::nullopt;
        T answer = std::move(answers.front());
        answers.pop_front();
        return answer;
    }
};

} // namespace zorv::test
